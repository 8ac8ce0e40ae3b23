/*
 * Registers one handler per command word on a FakeServer and builds the replies, partly from
 * sample files and partly computed from the request. install() ties it together: it makes the RSA
 * key, creates the set of open sessions that the login, "Disconnect" and session-checking closures
 * share, then sets its own handlers and lets the sibling fakes add theirs. A handler splits ACTION
 * with actionItems(), picks its items and answers through xml(), or sends a sample file with the
 * server's address filled in. The order inside install() matters, because some later fakes wrap a
 * handler that must already be set.
 */
#include "FakeCommandAnswers.h"

#include "FakeEditableLayer.h"
#include "FakeGeocoding.h"
#include "FakeInfoSheets.h"
#include "FakeLinkedLists.h"
#include "FakeMapImages.h"
#include "FakeMultimedia.h"
#include "FakeDataVersioning.h"
#include "FakeMultimediaPlugin.h"
#include "FakeOfflinePackage.h"
#include "FakePresentedInfo.h"
#include "FakeProxSearches.h"
#include "FakeServer.h"
#include "FakeSuggestions.h"
#include "FakeTextSearches.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cmath>
#include <memory>

#ifndef ORVIK_FAKESERVER_ANSWER_DIR
// A relative path, so unless the build defines the macro the samples are looked up from the
// working directory of the process.
#define ORVIK_FAKESERVER_ANSWER_DIR "answers"
#endif

namespace {

// The server's key pair, made anew by each run of the process (so no key
// is kept in the sources) the first time a server needs it.
struct RsaKey {
    // All three numbers are kept as lower-case hexadecimal text: n and e go into answers as they
    // are, and BN_hex2bn reads them back for the arithmetic.
    QByteArray n;
    QByteArray d;
    QByteArray e;
};

// Gives one number of the key as lower-case hexadecimal, or an empty array when the key does not
// have it; serverKey() checks for that.
QByteArray hexOf(EVP_PKEY* key, const char* name)
{
    // Must start as null: OpenSSL then allocates the number, and this function owns it and frees
    // it below.
    BIGNUM* value = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &value))
        return QByteArray();
    char* hex = BN_bn2hex(value);
    const QByteArray result = QByteArray(hex).toLower();
    OPENSSL_free(hex);
    BN_free(value);
    return result;
}

// The static local is initialised once, even when several threads ask first, so all servers of one
// process share the same pair and a client may keep the modulus between them.
const RsaKey& serverKey()
{
    static const RsaKey key = [] {
        RsaKey made;
        // 1024 bits make a modulus of 128 bytes, or 256 hexadecimal digits. This bounds the length
        // of a password that rsaEncrypt() can take.
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pair(EVP_RSA_gen(1024), EVP_PKEY_free);
        if (pair) {
            made.n = hexOf(pair.get(), OSSL_PKEY_PARAM_RSA_N);
            made.d = hexOf(pair.get(), OSSL_PKEY_PARAM_RSA_D);
            made.e = hexOf(pair.get(), OSSL_PKEY_PARAM_RSA_E);
        }
        // qFatal ends the process, so the callers can use the three strings without testing them
        // for emptiness.
        if (made.n.isEmpty() || made.d.isEmpty() || made.e.isEmpty())
            qFatal("The fake server could not make its RSA key pair");
        return made;
    }();
    return key;
}

const QByteArray XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Replaces <, >, & and the double quote but leaves the single quote alone, so attributes filled
// with this text must be written between double quotes.
QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', std::floor(value) == value ? 0 : 3);
}

// The HTTP status is 200 even when the body is an ERROR or a refusal; the client learns of a
// failure from the XML alone. The body must already be escaped UTF-8.
FakeResponse xml(const QByteArray& body)
{
    return FakeResponse{200, XML_HEAD + body};
}

FakeResponse ok()
{
    return xml("<OK/>");
}

// The code travels in the XML while HTTP stays at 200. The inner part is inserted as markup, so
// its text must be escaped beforehand.
FakeResponse pluginStatus(int code, const QByteArray& inner = QByteArray())
{
    return xml("<RESPONSE><status code=\"" + QByteArray::number(code) + "\"/>" + inner + "</RESPONSE>");
}

QByteArray serverUrl(const FakeRequest& request)
{
    // The host is copied into XML, so only letters, digits, dots, hyphens, colons and square
    // brackets are let through: "localhost:8080" is used as it is, while a missing header or one
    // holding "<" falls back to the loopback address without a port.
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9.\\-\\[\\]:]{1,255}$"));
    const QString host = QString::fromLatin1(request.header("Host"));
    return plainHost.match(host).hasMatch() ? "http://" + host.toLatin1() : QByteArray("http://127.0.0.1");
}

// The array is taken by value, so the replacement works on a copy and the caller's data keeps its
// token.
QByteArray withServerUrl(QByteArray data, const FakeRequest& request)
{
    return data.replace(FakeServer::SERVER_URL_TOKEN, serverUrl(request));
}

// The id written here is what later requests must carry after the "!" of USER to be recognised by
// sessionOf().
QByteArray identification(const FakeCommandAnswers::Account& account)
{
    QByteArray groups;
    for (const QString& group : account.groups)
        groups += "<GROUP name=\"" + escaped(group) + "\"/>";
    return "<IDENTIFICATION><USER id=\"" + escaped(account.sessionId) + "\" name=\"" + escaped(account.name)
           + "\" description_user=\"" + escaped(account.inseeCode) + "\" isroot=\"" + (account.root ? "1" : "0")
           + "\"><GROUPS>" + groups + "</GROUPS></USER></IDENTIFICATION>";
}

// Body of a failed login. It uses the same root element as a successful one, with NOLOGIN in place
// of USER, and still needs xml() around it.
QByteArray refusal()
{
    return "<IDENTIFICATION><NOLOGIN>Informations utilisateur incorrectes</NOLOGIN></IDENTIFICATION>";
}

// The defaults describe the whole map, 10000 wide and 6000 high, so an Extent nobody has filled is
// already usable.
struct Extent {
    double west = FakeCommandAnswers::FULL_WEST;
    double south = FakeCommandAnswers::FULL_SOUTH;
    double width = FakeCommandAnswers::FULL_EAST - FakeCommandAnswers::FULL_WEST;
    double height = FakeCommandAnswers::FULL_NORTH - FakeCommandAnswers::FULL_SOUTH;
};

// "west@south@width@height" (possibly followed by sub-parameters), or the whole map.
Extent readExtent(const QString& text)
{
    Extent extent;
    const QStringList parts = text.split(QLatin1Char('@'));
    // "ALL" or a missing item has fewer than four parts and keeps the whole map. Parts after the
    // fourth are ignored.
    if (parts.size() < 4)
        return extent;
    bool ok[4] = {};
    const double w = parts[0].toDouble(&ok[0]);
    const double s = parts[1].toDouble(&ok[1]);
    const double width = parts[2].toDouble(&ok[2]);
    const double height = parts[3].toDouble(&ok[3]);
    // The four numbers are taken together or not at all. A width or height of zero or less also
    // keeps the whole map, so later divisions and drawings get a real surface.
    if (ok[0] && ok[1] && ok[2] && ok[3] && width > 0 && height > 0)
        extent = {w, s, width, height};
    return extent;
}

QByteArray mapAnswer(const FakeRequest& request, const QHash<QString, QString>& items)
{
    const Extent asked = readExtent(items.value(QStringLiteral("EMPRISE")));
    QSize pixels(800, 600);
    const QStringList size = items.value(QStringLiteral("OUTPUTSIZE")).split(QLatin1Char('@'));
    // Both sides must be positive integers, otherwise 800 by 600 stays. This also keeps the scale
    // below from dividing by a zero width.
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        pixels = QSize(size[0].toInt(), size[1].toInt());
    // The answer reports the extent that fit() returns, not the one asked for, so the coordinates
    // sent match the picture drawn. The rectangle's y is the south edge here, which is why TOP is
    // y plus height.
    const QRectF drawn = FakeMapImages::fit(QRectF(asked.west, asked.south, asked.width, asked.height), pixels);
    const Extent e{drawn.x(), drawn.y(), drawn.width(), drawn.height()};
    // A drawn width of 10000 over 800 pixels is 12.5 per pixel; divided by 0.00028 and rounded,
    // that gives 44643. Rounding makes number() write it without decimals.
    const double scale = std::round(e.width / pixels.width() / 0.00028);
    const QByteArray base = serverUrl(request) + "/demo/images/";
    QByteArray out = "<MAP><SRC>" + base + "map.png</SRC><SRC>" + base + "mask.png</SRC>";
    out += "<LEFT>" + number(e.west) + "</LEFT><RIGHT>" + number(e.west + e.width) + "</RIGHT>";
    out += "<TOP>" + number(e.south + e.height) + "</TOP><BOTTOM>" + number(e.south) + "</BOTTOM>";
    out += "<MAPIMAGE><LAYER><NAME>Ecoles</NAME><MAPOBJ><ID>12</ID><COORD>40,40</COORD><TYPE>CIRCLE</TYPE>"
           "<TOOLTIP>École Jules Ferry</TOOLTIP></MAPOBJ><MAPOBJ><ID>13</ID><COORD>10,10,30,10,30,30,10,30</COORD>"
           "<TYPE>POLY</TYPE><TOOLTIP>Gymnase</TOOLTIP></MAPOBJ></LAYER></MAPIMAGE>";
    out += "<ECHELLE><TEXT>500 m</TEXT><WIDTH>100</WIDTH><SCALEVALUE>" + number(scale)
           + "</SCALEVALUE><SCALEPOSITION>1</SCALEPOSITION></ECHELLE>";
    out += "<METADATA><COPYRIGHT>© Commune de Démo</COPYRIGHT><COPYRIGHT>Fond cadastral</COPYRIGHT></METADATA>";
    // Only the exact value "0" leaves the legend out; a request without the item gets it.
    if (items.value(QStringLiteral("SHOWLEGENDE")) != QLatin1String("0"))
        out += FakeCommandAnswers::sampleAnswer(QStringLiteral("Legend.xml")).trimmed();
    return out + "</MAP>";
}

// "EditLayer" and "EditionTool" on the sample's editable layer; other layers are refused.
std::shared_ptr<FakeEditableLayer> installEditableLayer(
    FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session)
{
    // Both handlers capture this pointer, so an edit made by "EditionTool" reaches the same layer
    // object that "EditLayer" reads. It is also returned, for the other fakes that must work on
    // the same layer.
    auto layer = std::make_shared<FakeEditableLayer>(server.ground());
    const auto refused = [](const QString& name) {
        return xml("<ERROR code=\"1\">Couche " + escaped(name) + " non éditable</ERROR>");
    };
    server.setHandler("EditLayer", session([layer, refused](const FakeRequest& request) {
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
        if (items.value("NAME") != FakeEditableLayer::LAYER_NAME)
            return refused(items.value("NAME"));
        const Extent e = readExtent(items.value("EMPRISE"));
        return xml(layer->editLayerAnswer(e.west, e.south, e.width, e.height));
    }));
    // This command names its layer in MODIFNAME, where "EditLayer" uses NAME.
    server.setHandler("EditionTool", session([layer, refused](const FakeRequest& request) {
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
        if (items.value("MODIFNAME") != FakeEditableLayer::LAYER_NAME)
            return refused(items.value("MODIFNAME"));
        // Filled by applyEdition(), and sent only when that returns true; geometries it cannot
        // read give error code 2.
        QByteArray answer;
        if (!layer->applyEdition(items.value("ADDED"), items.value("EDITED"), items.value("DELETED"), &answer))
            return xml("<ERROR code=\"2\">Géométries illisibles</ERROR>");
        return xml(answer);
    }));
    return layer;
}

// The session id of "USER" = name + "!" + id.
QString sessionOf(const FakeRequest& request)
{
    // Cutting at the last "!" lets a name contain one: "a!b!X1" gives "X1". Without any "!" the
    // result is null, which matches no session opened by a login.
    const QString user = request.value(QStringLiteral("USER"));
    const qsizetype bang = user.lastIndexOf(QLatin1Char('!'));
    return bang < 0 ? QString() : user.mid(bang + 1);
}

// One instance per install(), held by the closures through a shared pointer, so two servers in one
// process do not see each other's sessions. Being a set, it holds an id once however many logins
// gave it, and one "Disconnect" ends them all.
struct State {
    bool checkSessions = false;
    QSet<QString> sessions;
};

} // namespace

// Passwords are in plain text because each login hashes or decrypts on its own side before
// comparing. The session id is fixed, so repeated logins of one account give the same id.
QList<FakeCommandAnswers::Account> FakeCommandAnswers::accounts()
{
    return {
        {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("D3M0S3SS10N"), QStringLiteral("75056"),
         true, {QStringLiteral("agents"), QStringLiteral("public")}},
        {QStringLiteral("anonyme"), QStringLiteral("anonyme"), QStringLiteral("AN0NS3SS10N"), QStringLiteral(""),
         false, {QStringLiteral("public")}},
    };
}

// This list is written by hand and not derived from the handlers, so a command word added to
// install() has to be added here too.
QStringList FakeCommandAnswers::commandWords()
{
    return {QString(""),
            "ConnectXML", "ConnectRSAXML", "GetConnectionPageRSA", "SSOConnect", "VerifyUser",
            "ReloadAuthentication", "GetServices", "GetFonction", "Disconnect", "ThreadKill", "BuildMap",
            "GetLegend", "UpdateLegende", "OrderLegend", "ClearMap", "Recherche", "SuggestContent",
            "GetFilterContent", "BuildAnalyse", "RemoveAnalyse", "BuildStatistique", "BuildTableauBord",
            "EditLayer", "EditionTool", "GetGeometryModification", "ClickMap", "Select", "Cotation", "Plugin",
            "GetFieldInfo", "GetInfo", "GetInfoAddRecordForm", "AddRecordAlpha", "Update", "GetGeocodeInfo",
            "Geocode", "InfoFieldFilter", "ManageAuthenticationMember", "ClearSelection", "SelectTool",
            "ManageLayerSelection", "ManageAdminToken", "GetExportModelList", "DecodeBase64"};
}

QString FakeCommandAnswers::rsaModulus()
{
    return QString::fromLatin1(serverKey().n);
}

QString FakeCommandAnswers::rsaExponent()
{
    return QString::fromLatin1(serverKey().e);
}

QString FakeCommandAnswers::answerFolder()
{
    return QStringLiteral(ORVIK_FAKESERVER_ANSWER_DIR);
}

// The file is read again at each call and returned byte for byte, with any server address token
// still in it; withServerUrl() fills that in where needed.
QByteArray FakeCommandAnswers::sampleAnswer(const QString& fileName)
{
    QFile file(answerFolder() + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray FakeCommandAnswers::serverUrlOf(const FakeRequest& request)
{
    return serverUrl(request);
}

QHash<QString, QString> FakeCommandAnswers::actionItems(const FakeRequest& request)
{
    QHash<QString, QString> items;
    const QStringList parts = request.value(QStringLiteral("ACTION")).split(QLatin1Char('!'));
    // Starts at 1 because part 0 is the command word: "ClickMap!POSITION=10@20!SELECTION" gives
    // POSITION "10@20" and SELECTION "".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Only the first "=" separates, so "A=1=2" gives A the value "1=2". When a key with a
        // value comes again, the value already held stays.
        const qsizetype eq = parts[i].indexOf(QLatin1Char('='));
        if (eq < 0)
            items.insert(parts[i], QString(""));
        else if (!items.contains(parts[i].left(eq)))
            items.insert(parts[i].left(eq), parts[i].mid(eq + 1));
    }
    return items;
}

// Hashes the UTF-8 bytes, so a client must encode a password with accents the same way for its
// digest to match.
QString FakeCommandAnswers::md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Computes c^d mod n, then reads the resulting bytes as UTF-8. It is the inverse of rsaEncrypt()
// for the same process, since the key changes with each run.
QString FakeCommandAnswers::rsaDecrypt(const QString& cipherHex)
{
    const QByteArray hex = cipherHex.toLatin1();
    // Bounds the work before any parsing. 1024 digits is four times the 256 digits of the modulus,
    // so a well-formed cipher is never turned away here.
    if (hex.isEmpty() || hex.size() > 1024)
        return QString();
    using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
    BIGNUM* raw = nullptr;
    BIGNUM* n = nullptr;
    BIGNUM* d = nullptr;
    if (!BN_hex2bn(&raw, hex.constData()))
        return QString();
    BnPtr c(raw, BN_free);
    BN_hex2bn(&n, serverKey().n.constData());
    BnPtr modulus(n, BN_free);
    BN_hex2bn(&d, serverKey().d.constData());
    BnPtr exponent(d, BN_free);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    BnPtr m(BN_new(), BN_free);
    // A cipher must be smaller than the modulus, as any result of rsaEncrypt() is; larger numbers
    // are refused instead of being reduced.
    if (!ctx || !m || BN_cmp(c.get(), modulus.get()) >= 0
        || !BN_mod_exp(m.get(), c.get(), exponent.get(), modulus.get(), ctx.get()))
        return QString();
    // BN_num_bytes does not count leading zero bytes, so the zeros left of a short password vanish
    // and "demo" comes back as exactly four bytes.
    QByteArray bytes(BN_num_bytes(m.get()), '\0');
    BN_bn2bin(m.get(), reinterpret_cast<unsigned char*>(bytes.data()));
    return QString::fromUtf8(bytes);
}

// Computes m^e mod n, with the password's UTF-8 bytes read as one big-endian number. This lets a
// test play the client's part in "ConnectRSAXML".
QString FakeCommandAnswers::rsaEncrypt(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    BN_hex2bn(&n, serverKey().n.constData());
    BnPtr modulus(n, BN_free);
    BN_hex2bn(&e, serverKey().e.constData());
    BnPtr exponent(e, BN_free);
    BnPtr m(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), nullptr), BN_free);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    BnPtr c(BN_new(), BN_free);
    // The number must stay below the 128-byte modulus. Up to 127 bytes always fit; beyond that the
    // result can be null, and accented letters count for more than one byte.
    if (!m || !ctx || !c || BN_cmp(m.get(), modulus.get()) >= 0
        || !BN_mod_exp(c.get(), m.get(), exponent.get(), modulus.get(), ctx.get()))
        return QString();
    // OpenSSL allocates this buffer, so it is copied into the result before OPENSSL_free releases
    // it.
    char* hex = BN_bn2hex(c.get());
    const QString result = QString::fromLatin1(hex).toLower();
    OPENSSL_free(hex);
    return result;
}

void FakeCommandAnswers::install(FakeServer& server, bool checkSessions)
{
    // Called for its effect alone: the key is generated during installation, so the first RSA
    // login does not have to wait for it.
    serverKey();
    auto state = std::make_shared<State>();
    state->checkSessions = checkSessions;

    // Every successful login passes through here. The session is recorded even when checking is
    // off, which keeps the bookkeeping the same in both modes.
    const auto login = [state](const Account& account) {
        state->sessions.insert(account.sessionId);
        return xml(identification(account));
    };
    // The list is static so that the pointer returned stays valid after the call; a pointer into a
    // temporary list would dangle.
    const auto findAccount = [](const QString& name) -> const Account* {
        static const QList<Account> all = accounts();
        for (const Account& a : all) {
            if (a.name == name)
                return &a;
        }
        return nullptr;
    };
    // Session commands: unknown sessions expire when sessions are checked.
    const auto session = [state](FakeServer::Handler handler) -> FakeServer::Handler {
        // Wraps a handler with the check, which runs at each request and not at installation, so a
        // session closed in between is refused with code 66. The sibling fakes receive this
        // wrapper to apply the same rule.
        return [state, handler](const FakeRequest& request) {
            if (state->checkSessions && !state->sessions.contains(sessionOf(request)))
                return xml("<ERROR code=\"66\">Session expirée</ERROR>");
            return handler(request);
        };
    };
    const auto okHandler = [](const FakeRequest&) { return ok(); };

    // The port request has no command word and expects plain text, so it bypasses xml() and sets
    // its own content type.
    server.setHandler(QString(""), [](const FakeRequest&) {
        return FakeResponse{200, PORT_ANSWER, "text/plain; charset=UTF-8"};
    });

    // The password item is an MD5 digest in hexadecimal, accepted in either case. An unknown name
    // and a wrong password get the same refusal.
    server.setHandler("ConnectXML", [login, findAccount](const FakeRequest& request) {
        const QHash<QString, QString> items = actionItems(request);
        const Account* account = findAccount(items.value("USERNAME"));
        if (!account || items.value("PASSWORD").toLower() != md5(account->password))
            return xml(refusal());
        return login(*account);
    });
    // Gives out the public half only. The key id sent here must come back as IDRSA in
    // "ConnectRSAXML", or the login is refused.
    server.setHandler("GetConnectionPageRSA", [](const FakeRequest&) {
        return xml("<RSAPAGE><MODULUS>" + serverKey().n + "</MODULUS><EXPONENT>" + serverKey().e
                   + "</EXPONENT><IDRSA>" + RSA_KEY_ID.toLatin1() + "</IDRSA></RSAPAGE>");
    });
    // An unreadable cipher decrypts to a null string, which equals only an empty password; both
    // accounts have a non-empty one, so it ends in a refusal.
    server.setHandler("ConnectRSAXML", [login, findAccount](const FakeRequest& request) {
        const QHash<QString, QString> items = actionItems(request);
        const Account* account = findAccount(items.value("USERNAME"));
        if (!account || items.value("IDRSA") != RSA_KEY_ID || rsaDecrypt(items.value("PASSWORD")) != account->password)
            return xml(refusal());
        return login(*account);
    });
    // Any non-empty name is accepted without a password. All these users get the same session id,
    // so a "Disconnect" by one closes it for the others. Empty pieces of GROUPS are dropped:
    // "a,,b" gives two groups.
    server.setHandler("SSOConnect", [login](const FakeRequest& request) {
        const QHash<QString, QString> items = actionItems(request);
        const QString name = items.value("USERNAME");
        if (name.isEmpty())
            return xml(refusal());
        return login(Account{name, QString(), SSO_SESSION_ID, items.value("DESCRIPTION"), false,
                             items.value("GROUPS").split(QLatin1Char(','), Qt::SkipEmptyParts)});
    });
    // Takes the name before the first "!", and opens the shared single sign-on session for it
    // whatever id follows.
    server.setHandler("VerifyUser", [login](const FakeRequest& request) {
        const QString user = request.value("USER");
        const QString name = user.section(QLatin1Char('!'), 0, 0);
        if (name.isEmpty())
            return xml(refusal());
        return login(Account{name, QString(), SSO_SESSION_ID, QString(""), false, {QStringLiteral("public")}});
    });
    // Not wrapped in the session check, so disconnecting twice or with an unknown id still answers
    // OK.
    server.setHandler("Disconnect", [state](const FakeRequest& request) {
        state->sessions.remove(sessionOf(request));
        return ok();
    });
    server.setHandler("ThreadKill", okHandler);
    server.setHandler("ReloadAuthentication", okHandler);

    // Sent without xml(), so no XML declaration is added and the sample file has to bring its own.
    server.setHandler("GetServices", session([](const FakeRequest& request) {
        return FakeResponse{200, withServerUrl(sampleAnswer("GetServices.xml"), request)};
    }));
    server.setHandler("GetFonction", session([](const FakeRequest& request) {
        return FakeResponse{200, withServerUrl(sampleAnswer("GetFunctions.xml"), request)};
    }));
    // One handler serves six words: each answers a fresh map for the extent and size of its own
    // request, and no layer state is kept between them.
    const auto map = session([](const FakeRequest& request) { return xml(mapAnswer(request, actionItems(request))); });
    for (const char* word : {"BuildMap", "UpdateLegende", "ClearMap", "BuildAnalyse", "RemoveAnalyse", "Select"})
        server.setHandler(word, map);
    server.setHandler("GetLegend", session([](const FakeRequest&) {
        return xml("<MAP>" + sampleAnswer("Legend.xml").trimmed() + "</MAP>");
    }));

    FakeTextSearches::install(server, session);
    // The typed text is found in two steps: FILTERNAME names the request parameter that holds it.
    // With FILTERNAME=q and q=Ecole, the first suggestion is "Ecole Jules Ferry".
    const auto suggest = session([](const FakeRequest& request) {
        const QHash<QString, QString> items = actionItems(request);
        const QString typed = request.value(items.value("FILTERNAME"));
        QByteArray out = "<SUGGEST><NAME>" + escaped(items.value("NAME")) + "</NAME><LISTE>";
        for (const QString& tail : {QStringLiteral(" Jules Ferry"), QStringLiteral(" Victor Hugo"), QStringLiteral(" du Parc")})
            out += "<VALEUR display=\"" + escaped(typed + tail) + "\">" + escaped(typed + tail) + "</VALEUR>";
        return xml(out + "</LISTE></SUGGEST>");
    });
    server.setHandler("SuggestContent", suggest);
    FakeLinkedLists::install(server, session, suggest);
    FakeSuggestions::install(server, session);
    server.setHandler("InfoFieldFilter", session([](const FakeRequest&) {
        return xml("<FILTER><CHOIX><VALEUR display=\"Maternelle\">M</VALEUR><VALEUR display=\"Primaire\">P</VALEUR>"
                   "</CHOIX></FILTER>");
    }));
    // A plain pointer, since the handlers are kept by the server itself. The ground is read
    // through it at each click, so earlier edits are taken into account.
    FakeServer* const owner = &server;
    // Answers the first school wherever the click falls, placed at the clicked point. A missing or
    // unreadable coordinate counts as 0, and a ground without schools gives an empty result.
    server.setHandler("ClickMap", session([owner](const FakeRequest& request) {
        const QStringList position = actionItems(request).value("POSITION").split(QLatin1Char('@'));
        const double x = position.value(0).toDouble();
        const double y = position.value(1).toDouble();
        const QList<FakeTextSearches::School> schools = FakeTextSearches::schools(owner->ground());
        QList<QByteArray> found;
        if (!schools.isEmpty())
            found << FakeTextSearches::resultItem(schools.first().id, schools.first().name, schools.first().address, x, y);
        return xml(FakeTextSearches::searchAnswer(QStringLiteral("Ecoles"), QStringLiteral("Ecoles"), found));
    }));
    const std::shared_ptr<FakeEditableLayer> editableLayer = installEditableLayer(server, session);
    // These words only confirm. They are set before the fakes installed below, so that one of
    // those can still put a real handler in place of the plain OK.
    for (const char* word : {"GetGeometryModification", "Geocode", "Cotation",
                                "GetFieldInfo", "BuildStatistique", "BuildTableauBord", "OrderLegend",
                                "ManageAuthenticationMember", "ClearSelection", "SelectTool", "ManageLayerSelection",
                                "ManageAdminToken", "GetExportModelList", "DecodeBase64"})
        server.setHandler(word, session(okHandler));
    const std::shared_ptr<FakeInfoSheets> sheets = FakeInfoSheets::install(server, session);
    FakeGeocoding::install(server, session, editableLayer);

    // The base handler for extensions. It must be set before the extension fakes below, because
    // FakeDataVersioning, for one, fetches the current "Plugin" handler and passes on the names it
    // does not serve.
    server.setHandler("Plugin", session([](const FakeRequest& request) {
        const QString name = actionItems(request).value("NAME");
        const QString action = request.value("PLUGIN_ACTION");
        if (name == QLatin1String("MobileOstrel.action")) {
            if (action == QLatin1String("GetFunctions"))
                return FakeResponse{200, withServerUrl(sampleAnswer("GetFunctions.xml"), request)};
            if (action == QLatin1String("ListPackages"))
                return FakeResponse{200, FakeOfflinePackage::listAnswer(sampleAnswer("ListPackages.xml"), request)};
            return pluginStatus(0);
        }
        // Names under these prefixes that no wrapper has taken get a bare success, while an
        // unknown extension gets error code 65.
        if (name.startsWith(QLatin1String("DataVersioning.")) || name.startsWith(QLatin1String("MultimediaBrowser"))
            || name.startsWith(QLatin1String("PresentedInfo.")))
            return pluginStatus(0);
        // An extension the application does not have.
        return xml("<ERROR code=\"65\">Extension " + escaped(name) + " non disponible</ERROR>");
    }));
    FakePresentedInfo::install(server, session);
    // Receives the same layer and sheets as the handlers above, so changes made through the
    // extension and through the ordinary commands meet in the same objects.
    FakeDataVersioning::install(server, session, editableLayer, sheets);
    FakeMultimediaPlugin::install(server, session, sheets);
    FakeMultimedia::install(server, session);
    // Last: it wraps the text searches' "Recherche".
    FakeProxSearches::install(server, session);
    FakeOfflinePackage::install(server);
}
