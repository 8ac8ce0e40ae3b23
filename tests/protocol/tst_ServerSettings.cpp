/*
 * Checks the settings read from a SERVER element, the user block sent as XML, and the RSA
 * encryption of short texts. ServerConfig keeps part of its state in statics and the two loggers
 * are global, so init() and cleanup() reset them around each test and data row. XML goes through
 * parse() into ServerConfig::load(), and the accessors are compared afterwards. The RSA tests undo
 * the encryption with OpenSSL and the private exponent, which checks the cipher independently of
 * RSAUtil.
 */
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RSAUtil.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/model/User.h"

#include <QtTest>

#include <openssl/bn.h>

#include <memory>

namespace {

// A 512-bit test key (k = 64 bytes).
const QString kModulus = QStringLiteral(
    "DE697C3DD27B60DEECA9207AD6022ACDBF0EFEBECDE0813D0BF9310E196341D7"
    "60540E0A1EED219481E9367CC3E1F96391560080992090228D93BD3FA0274287");
const QString kExponent = QStringLiteral("10001");
const char* kPrivateExponent =
    "689ede1e86a01ad54225dc6d6bb5e1449f1702a5e65a30f0f26ce9b26426d895"
    "02dd85edfee6316a2242c77497c49c97aae73657f7029008463b94d390964d21";

// Lets unique_ptr release OpenSSL numbers with BN_free, so an early exit from a helper leaks none
// of them.
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn hexToBn(const QByteArray& hex)
{
    // BN_hex2bn allocates the number itself when the pointer it is given holds null; the returned
    // Bn then owns it.
    BIGNUM* bn = nullptr;
    BN_hex2bn(&bn, hex.constData());
    return Bn(bn);
}

// The 64-byte block the cipher decrypts to with the private exponent.
QByteArray decrypt(const QString& cipherHex)
{
    BN_CTX* ctx = BN_CTX_new();
    Bn c = hexToBn(cipherHex.toLatin1());
    Bn n = hexToBn(kModulus.toLatin1());
    Bn d = hexToBn(kPrivateExponent);
    // The result needs an allocated number, since BN_mod_exp writes into an existing one: m = c^d
    // mod n.
    Bn m(BN_new());
    BN_mod_exp(m.get(), c.get(), d.get(), n.get(), ctx);
    BN_CTX_free(ctx);
    QByteArray block(64, '\0');
    // Pads with zero bytes on the left to the full 64. A plain conversion would drop leading
    // zeros, and the comparison with the expected block would fail on its length.
    BN_bn2binpad(m.get(), reinterpret_cast<unsigned char*>(block.data()), int(block.size()));
    return block;
}

// The returned node points into doc, so doc must outlive it. Loading again into the same doc
// discards the earlier tree, and nodes taken from that tree must not be used any more.
pugi::xml_node parse(pugi::xml_document& doc, const char* xml)
{
    doc.load_string(xml, pugi::parse_default | pugi::parse_ws_pcdata);
    return doc.first_child();
}

} // namespace

class TestServerSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadServerElement_data();
    void loadServerElement();
    void fallbackToClientLocation();
    void uploadSettingsLogWarnings();
    void proxyPathIsFixedByFirstLoadOfRun();

    void userPasswordDigest();
    void paramsXMLLayout();
    void paramsXMLReadsBackEveryText_data();
    void paramsXMLReadsBackEveryText();

    void rsaEncryptDecryptsWithPrivateKey_data();
    void rsaEncryptDecryptsWithPrivateKey();
    void rsaRefusesTextTooLongForKey();

private:
    // Lines caught from TraceLogger during the current test; init() empties it and installs the
    // sink that fills it.
    QStringList m_console;
};

void TestServerSettings::init()
{
    // The proxy path is fixed by the first load of a run, so without this reset the outcome of a
    // test would depend on which tests ran before it.
    ServerConfig::resetRunState();
    DebugLogger::reset();
    m_console.clear();
    TraceLogger::setSink([this](const QString& line) { m_console << line; });
}

void TestServerSettings::cleanup()
{
    // The sink captures this, so it is taken out before the test object can go away.
    TraceLogger::setSink({});
    ServerConfig::resetRunState();
    DebugLogger::reset();
}

void TestServerSettings::loadServerElement_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("serverAddress");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("cgiAddress");
    QTest::addColumn<QString>("cgiPath");
    QTest::addColumn<QString>("serverPort");
    QTest::addColumn<bool>("rsa");

    // cgiPath is the cgiAddress up to and including its last slash: "/scripts/x/run.pl" gives
    // "/scripts/x/". With no slash, or no address, it falls back to "/cgi-bin/".
    QTest::newRow("folder gets a slash")
        << R"(<SERVER serverAddress="http://srv" folder="/app" cgiAddress="/cgi-bin/net2java.pl" serverPort="8080" authentificationMode="RSA"/>)"
        << "http://srv" << "/app/" << "/cgi-bin/net2java.pl" << "/cgi-bin/" << "8080" << true;
    QTest::newRow("folder with slash kept")
        << R"(<SERVER serverAddress="http://srv" folder="/app/" cgiAddress="/scripts/x/run.pl" serverPort="GET_IT" authentificationMode="MD5"/>)"
        << "http://srv" << "/app/" << "/scripts/x/run.pl" << "/scripts/x/" << "GET_IT" << false;
    // The port is not taken from the address: 8443 stays part of serverAddress, and serverPort is
    // empty.
    QTest::newRow("absent folder and cgi")
        << R"(<SERVER serverAddress="https://srv:8443"/>)"
        << "https://srv:8443" << "/" << "" << "/cgi-bin/" << "" << false;
    // The mode is compared with its case, so "rsa" does not switch RSA on.
    QTest::newRow("cgi without slash")
        << R"(<SERVER serverAddress="http://srv" folder="a" cgiAddress="run.pl" authentificationMode="rsa"/>)"
        << "http://srv" << "a/" << "run.pl" << "/cgi-bin/" << "" << false;
}

void TestServerSettings::loadServerElement()
{
    QFETCH(QString, xml);
    QFETCH(QString, serverAddress);
    QFETCH(QString, folder);
    QFETCH(QString, cgiAddress);
    QFETCH(QString, cgiPath);
    QFETCH(QString, serverPort);
    QFETCH(bool, rsa);
    pugi::xml_document doc;
    ServerConfig config;
    config.load(parse(doc, xml.toUtf8().constData()));
    QCOMPARE(config.serverAddress(), serverAddress);
    QCOMPARE(config.folder(), folder);
    QCOMPARE(config.cgiAddress(), cgiAddress);
    // A null QString compares equal to an empty one, so the comparison above cannot tell them
    // apart and null is ruled out separately.
    QVERIFY(!config.cgiAddress().isNull());
    QCOMPARE(config.cgiPath(), cgiPath);
    QCOMPARE(config.serverPort(), serverPort);
    QCOMPARE(config.isRSA(), rsa);
    QCOMPARE(config.uploadCgiAddress(), QString("/cgi-bin/upload.pl"));
    QCOMPARE(config.uploadPath(), QString(""));
}

void TestServerSettings::fallbackToClientLocation()
{
    ServerConfig::setClientLocation(QUrl("http://host:8080/apps/client/main.bin"));
    pugi::xml_document doc;
    ServerConfig config;
    // An empty serverAddress makes both values come from the client location, and the folder
    // attribute is ignored with it. The folder is the URL path up to its last slash:
    // "/apps/client/main.bin" gives "/apps/client/".
    config.load(parse(doc, R"(<SERVER serverAddress="" folder="/ignored"/>)"));
    QCOMPARE(config.serverAddress(), QString("http://host:8080"));
    QCOMPARE(config.folder(), QString("/apps/client/"));

    ServerConfig::setClientLocation(QUrl("http://host/main.bin"));
    ServerConfig other;
    // A null node stands for an absent SERVER element; loading it takes the same fallback.
    other.load(pugi::xml_node());
    QCOMPARE(other.serverAddress(), QString("http://host"));
    QCOMPARE(other.folder(), QString("/"));
    QCOMPARE(other.authentificationMode(), QString(""));
    QVERIFY(!other.isRSA());
}

void TestServerSettings::uploadSettingsLogWarnings()
{
    pugi::xml_document doc;
    ServerConfig config;
    config.load(parse(doc, R"(<SERVER serverAddress="http://srv" uploadPath="/up/load.pl" uploadDir="/data/up"/>)"));
    QCOMPARE(config.uploadPath(), QString("/up/load.pl"));
    QCOMPARE(config.uploadCgiAddress(), QString("/up/load.pl"));
    QCOMPARE(config.uploadDir(), QString("/data/up"));
    const auto& cache = DebugLogger::cacheLog();
    QStringList warnings;
    for (const auto& m : cache)
        if (m.type() == DebugMessage::WARN)
            warnings << m.message();
    // The whole list is compared, so any further warning, or the two in the other order, fails the
    // test. This relies on init() having reset the logger.
    QCOMPARE(warnings, QStringList({"Modification script upload: /up/load.pl",
                                    "Modification repertoire upload: /data/up"}));

    ServerConfig plain;
    // An empty uploadPath counts as absent, so the default script is kept.
    plain.load(parse(doc, R"(<SERVER serverAddress="http://srv" uploadPath="" />)"));
    QCOMPARE(plain.uploadCgiAddress(), QString("/cgi-bin/upload.pl"));
}

void TestServerSettings::proxyPathIsFixedByFirstLoadOfRun()
{
    QVERIFY(ServerConfig::PROXY_URL.isNull());
    pugi::xml_document doc;
    ServerConfig first;
    first.load(parse(doc, R"(<SERVER serverAddress="http://one"/>)"));
    QCOMPARE(ServerConfig::PROXY_URL, QString("/cgi-bin/imageproxy.pl?url="));
    QCOMPARE(ServerConfig::FULL_PROXY_PATH, QString("http://one/cgi-bin/imageproxy.pl?url="));

    ServerConfig second;
    // The second load brings its own address and proxyUrl, but neither may alter the statics set
    // by the first one.
    second.load(parse(doc, R"(<SERVER serverAddress="http://two" proxyUrl="/p?u="/>)"));
    QCOMPARE(ServerConfig::PROXY_URL, QString("/cgi-bin/imageproxy.pl?url="));
    QCOMPARE(ServerConfig::FULL_PROXY_PATH, QString("http://one/cgi-bin/imageproxy.pl?url="));

    ServerConfig::resetRunState();
    second.load(parse(doc, R"(<SERVER serverAddress="http://two" proxyUrl="/p?u="/>)"));
    // The full path is the server address followed by the proxy URL. After the reset this load is
    // the first again, so its values are taken.
    QCOMPARE(ServerConfig::FULL_PROXY_PATH, QString("http://two/p?u="));
}

void TestServerSettings::userPasswordDigest()
{
    User user("jean", "secret");
    QCOMPARE(user.password(), QString("5eb65d433a752f20d1da4eb86c784c8a"));
    // Asking twice must give the same digest, so reading it may not feed the digest back into the
    // stored password.
    QCOMPARE(user.password(), user.password());
    QCOMPARE(user.clearPassword(), QString("secret"));
    // A user built without a password still gets a digest, not an empty text.
    QCOMPARE(User("x").password(), QString("d47674ac2c7e54972b55dccb0338e717"));
    QCOMPARE(User("x", QString::fromUtf8("pâté")).password(), QString("70c7215d252ca18358f08fd9ddd1b141"));

    QCOMPARE(user.inseeCode(), QString("999"));
    QVERIFY(user.id().isNull());
    // Here the block must be empty but not null, unlike id() just above, which is null.
    QVERIFY(!user.paramsXML().isNull() && user.paramsXML().isEmpty());
    QVERIFY(!user.isRoot());
    user.setRoot();
    QVERIFY(user.isRoot());
}

void TestServerSettings::paramsXMLLayout()
{
    User user("jean");
    user.setGroups({"g1", "g2"});
    QCOMPARE(user.makeParamsXML("IGN", "http://srv/app/images/", "75%2056"),
             QString("<clientParams><copyright>IGN</copyright><outputDir>http://srv/app/images/</outputDir>"
                     "<inseeCode>75%2056</inseeCode><userGroups>g1,g2</userGroups>"
                     "<userName>jean</userName></clientParams>"));
    // Empty values keep their element as an opening and a closing tag, so the block has the same
    // five children in each case.
    QCOMPARE(User("jean").makeParamsXML("", "", "logo"),
             QString("<clientParams><copyright></copyright><outputDir></outputDir><inseeCode>logo</inseeCode>"
                     "<userGroups></userGroups><userName>jean</userName></clientParams>"));
}

void TestServerSettings::paramsXMLReadsBackEveryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("markup in a theme copyright") << "&copy; <b>IGN</b> & co" << "&copy; <b>IGN</b> & co";
    QTest::newRow("quotes and apostrophes") << "l'\"Agence\"" << "l'\"Agence\"";
    QTest::newRow("line feed") << "Service\nVoirie" << "Service\nVoirie";
    // An XML parser turns a raw carriage return, alone or before a line feed, into a line feed.
    // This row therefore passes only if carriage returns are written as character references.
    QTest::newRow("carriage return and line feed") << "a\r\nb\rc" << "a\r\nb\rc";
    QTest::newRow("tab and edge blanks") << " \ta\t " << " \ta\t ";
    QTest::newRow("end of a CDATA section") << "x]]>y" << "x]]>y";
    // Unescaped, this text would close the block early and open a second element after it.
    QTest::newRow("closing tag of the block") << "</userName></clientParams><x>" << "</userName></clientParams><x>";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Réseau d'eau — Île ✓") << QString::fromUtf8("Réseau d'eau — Île ✓");
    // Not allowed in XML, even as character references.
    QTest::newRow("control characters dropped") << QString("a") + QChar(0x01) + "b" + QChar(0x1f) + "c" << "abc";
}

// Every text of the block, copyright, output folder, INSEE code, groups and
// user name, comes back from an XML parser exactly as given.
void TestServerSettings::paramsXMLReadsBackEveryText()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    // The suffixes differ from field to field, so a value written into the wrong element is
    // noticed even though the same text goes everywhere.
    User user(text + "-u");
    user.setGroups({text, "second"});
    const QString block = user.makeParamsXML(text + "-c", text + "-o", text + "-i");

    pugi::xml_document document;
    const QByteArray bytes = block.toUtf8();
    QVERIFY(document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata,
                                 pugi::encoding_utf8));
    const pugi::xml_node root = document.document_element();
    QCOMPARE(QString(root.name()), QString("clientParams"));
    // A sibling here would mean that some text had broken out of the root element.
    QVERIFY(!root.next_sibling());
    QStringList names;
    for (const pugi::xml_node& child : root.children())
        names << QString::fromUtf8(child.name());
    QCOMPARE(names, (QStringList{"copyright", "outputDir", "inseeCode", "userGroups", "userName"}));
    // child_value() returns one text node, the first, so a value split over several nodes or CDATA
    // sections would come back cut short.
    QCOMPARE(QString::fromUtf8(root.child("copyright").child_value()), readBack + "-c");
    QCOMPARE(QString::fromUtf8(root.child("outputDir").child_value()), readBack + "-o");
    QCOMPARE(QString::fromUtf8(root.child("inseeCode").child_value()), readBack + "-i");
    QCOMPARE(QString::fromUtf8(root.child("userGroups").child_value()), readBack + ",second");
    QCOMPARE(QString::fromUtf8(root.child("userName").child_value()), readBack + "-u");
    // One line: every line break inside a text travels as a reference.
    QVERIFY(!block.contains('\n') && !block.contains('\r') && !block.contains('\t'));
}

void TestServerSettings::rsaEncryptDecryptsWithPrivateKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("password") << "s3cr3t!";
    // An empty text encrypts the number zero, whose cipher is zero as well; it is the case the
    // "00" exception below allows for.
    QTest::newRow("empty") << "";
    QTest::newRow("latin1 reduced to 8 bits") << QString::fromUtf8("pâté");
    // The longest text accepted for this key: 64 bytes less 11 leaves 53.
    QTest::newRow("53 characters") << QString(53, 'z');
}

void TestServerSettings::rsaEncryptDecryptsWithPrivateKey()
{
    QFETCH(QString, text);
    const QString cipher = RSAUtil::RSAEncrypt(text, kModulus, kExponent);
    QVERIFY(!cipher.isNull());
    QCOMPARE(cipher.size() % 2, 0);
    QCOMPARE(cipher, cipher.toLower());
    // Leading zero bytes are left out of the cipher, so it may be shorter than 128 digits, but it
    // always has whole bytes of two lowercase digits.
    QVERIFY(!cipher.startsWith("00") || cipher == "00");

    // The block is the text right-aligned behind zero bytes, one byte per character: "s3cr3t!" has
    // 7 characters, so 57 zeros come first. Accented letters count as one byte here, not as their
    // two UTF-8 bytes.
    QByteArray expected(64 - text.size(), '\0');
    for (QChar c : text)
        expected += char(c.unicode() & 0xff);
    QCOMPARE(decrypt(cipher), expected);
    // Unpadded: the same text always gives the same cipher.
    QCOMPARE(RSAUtil::RSAEncrypt(text, kModulus, kExponent), cipher);
}

void TestServerSettings::rsaRefusesTextTooLongForKey()
{
    // One character over the limit of 53. Failure is reported by a null result, which stays
    // distinct from the "00" of an empty text.
    QVERIFY(RSAUtil::RSAEncrypt(QString(54, 'z'), kModulus, kExponent).isNull());
    // Compared before the next call, so what a bad modulus may write to the console is not part of
    // this check.
    QCOMPARE(m_console, QStringList({"Message too long for RSA"}));
    QVERIFY(RSAUtil::RSAEncrypt("x", "not hex", kExponent).isNull());
}

QTEST_GUILESS_MAIN(TestServerSettings)
#include "tst_ServerSettings.moc"
