/*
 * Checks the request bodies that the 4.1 and 4.3 builders produce, byte for byte, against literal
 * expected texts. Most cases are table rows: a row holds a version, a lambda that calls one
 * builder method, the expected text and an optional logged error, and checkRow runs it on a newly
 * built session. The expected texts are put together from a few shared fragments that match the
 * session set up in makeFactory, so the two must change together. The other tests cover the
 * version chooser, values read at build time, the shared body options and the editing of the
 * user's XML block. The chooser, the debug log and the trace sink are process-wide state, so init
 * and cleanup reset them around each test.
 */
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/FormatterFactory41.h"
#include "protocol/net/FormatterFactory43.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/model/User.h"

#include <QtTest>

#include <functional>
#include <memory>

using Build = std::function<QString(IFormatterFactory&)>;
// Lets a std::function travel through QVariant, which addColumn<Build> and QFETCH(Build, ...)
// need. The macro specialises a Qt template, so it has to stay at global scope, outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(Build)

namespace {

// Returned by the fixed clock in makeFactory. The same digits are written out in D43, D41 and
// several literals further down, so changing this value alone breaks almost every row.
constexpr qint64 kNow = 1700000000000;

// The session of every case: user jean, session S1, block "<p/>", server
// http://srv/app/ on port 80, clock fixed at kNow.
const QString U = QStringLiteral("USER=jean!S1&");
const QString L = QStringLiteral("http%3A%2F%2Fsrv%2Fapp%2F");
// Default data that closes most 4.3 bodies. Unlike D41 it includes LOCATION, which is why 4.3 rows
// seldom name the location themselves while 4.1 rows add it through LOC or L.
const QString D43 = QStringLiteral("LOCATION=") + L + QStringLiteral("&PORT=80&RESPONSE_TYPE=xml&dummy=1700000000000");
// Default data of 4.1, without a location. Many 4.1 bodies put it before ACTION instead of after,
// so its place in a row is part of what is checked.
const QString D41 = QStringLiteral("PORT=80&RESPONSE_TYPE=xml&dummy=1700000000000");
// Decodes to PARAMXML=<PARAMXML><p/></PARAMXML>. Inside the ACTION value the '=' of each parameter
// is encoded as %3D while the '!' between parameters stays plain; here the whole user block is
// wrapped and encoded as one such parameter.
const QString P = QStringLiteral("PARAMXML%3D%3CPARAMXML%3E%3Cp%2F%3E%3C%2FPARAMXML%3E");
// Location in the form used for a parameter inside the ACTION value, with its '=' encoded. A
// location sent as a separate field is written "LOCATION=" + L instead.
const QString LOC = QStringLiteral("LOCATION%3D") + L;

// Builds a private builder with its own user and configuration, without going through
// FormatterFactory::getInstance(). Options set by one row, such as setUseChampsValues, therefore
// cannot leak into the next. Any version text other than V41 gives the 4.3 builder.
std::unique_ptr<FormatterFactoryBase> makeFactory(const QString& version)
{
    std::unique_ptr<FormatterFactoryBase> f;
    if (version == FormatterFactory::V41)
        f = std::make_unique<FormatterFactory41>();
    else
        f = std::make_unique<FormatterFactory43>();
    auto user = std::make_shared<User>("jean", "secret");
    // The session id is the part after '!' in U and the value of SESSION_ID in the ThreadKill
    // rows.
    user->setId("S1");
    user->setParamsXML("<p/>");
    auto config = std::make_shared<ServerConfig>();
    config->setServerAddress("http://srv");
    config->setFolder("/app/");
    config->setServerPort("80");
    f->setUser(user);
    f->setServerConfig(config);
    // Without a fixed clock the dummy field would differ on each run and no body could be compared
    // as a whole.
    f->setClock([] { return kNow; });
    return f;
}

// Reduces the cached log to its errors, each as "method: message", in the order of the cache.
// Messages of other types are skipped, so a test that expects an empty list still passes when a
// builder logs something milder.
QStringList errorLines()
{
    QStringList lines;
    for (const DebugMessage& m : DebugLogger::cacheLog())
        if (m.type() == DebugMessage::ERROR)
            lines << m.methodName() + ": " + m.message();
    return lines;
}

// Declares the four columns that checkRow fetches by name. Each _data method using row() has to
// call this first, because QtTest needs the columns before any row is added.
void addColumns()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");
}

// Adds one row; the values are streamed in the order declared by addColumns. Leaving out error
// gives a null string, which checkRow reads as "no error may be logged".
void row(const char* name, const QString& version, Build build, const QString& expected,
         const QString& error = QString())
{
    QTest::newRow(name) << version << build << expected << error;
}

const QString V43 = QStringLiteral("V4.3");
const QString V41 = QStringLiteral("V4.1");
// Default-constructed and so null, not just empty. checkRow compares nullness separately, because
// QString treats a null and an empty string as equal.
const QString NONE; // the builder gives no text

} // namespace

// QtTest runs the private slots in order of declaration. A slot named with the suffix _data fills
// the table for the slot of the same name, and the test body then runs once per row. checkRow is
// not a slot, so it is not taken for a test.
class TestFormatterFactory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void chooserMakesOneBuilderByVersion();
    void unknownVersionGivesNoBuilderAndRetries();
    void portRequestIsDefaultDataAlone();
    void dummyIsReadAtBuildTime();
    void sessionIsReadAtBuildTime();
    void sharedBodyElements();
    void addNodeToParamXML();
    void removeNodeFromParamXML_data();
    void removeNodeFromParamXML();

    void loginServicesMapLegend_data();
    // The four table tests share one body, so they differ only in their rows. The QFETCH calls
    // inside checkRow still see the current row, since QtTest keeps it globally.
    void loginServicesMapLegend() { checkRow(); }
    void searchAnalysisEditingClicks_data();
    void searchAnalysisEditingClicks() { checkRow(); }
    void informationSheets_data();
    void informationSheets() { checkRow(); }
    void selectionAdministrationExports_data();
    void selectionAdministrationExports() { checkRow(); }

private:
    void checkRow();
};

// Runs before each test and before each row of a table test, so the chooser starts with no builder
// and the error list starts empty. Without the log reset, an error expected by one row would also
// show up in the next.
void TestFormatterFactory::init()
{
    FormatterFactory::reset();
    DebugLogger::reset();
    // A sink that drops its text, so traces from the builders stay out of the test output.
    TraceLogger::setSink([](const QString&) {});
}

// Runs after a failed test as well, so a VERSION changed by a chooser test or a logged error does
// not survive into the next one.
void TestFormatterFactory::cleanup()
{
    TraceLogger::setSink({});
    FormatterFactory::reset();
    DebugLogger::reset();
}

// Body of the table tests. The builder is called before the log is read, because the errors to
// compare are those raised by that call.
void TestFormatterFactory::checkRow()
{
    QFETCH(QString, version);
    QFETCH(Build, build);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    auto f = makeFactory(version);
    const QString body = build(*f);
    QCOMPARE(body, expected);
    // Tells "gives no text" from "gives an empty text": the comparison above would accept an empty
    // body where NONE is expected.
    QCOMPARE(body.isNull(), expected.isNull());
    // Compares the complete list, so a row without an error text fails on any logged error, and a
    // row with one needs exactly that single error.
    QCOMPARE(errorLines(), error.isNull() ? QStringList() : QStringList{error});
}

// The first getInstance() call fixes the builder. Changing VERSION afterwards has no effect until
// reset(), which drops the builder and also puts VERSION back to V4.3. The pointers are borrowed,
// so first is not used again after the reset.
void TestFormatterFactory::chooserMakesOneBuilderByVersion()
{
    IFormatterFactory* first = FormatterFactory::getInstance();
    QVERIFY(dynamic_cast<FormatterFactory43*>(first));
    FormatterFactory::VERSION = FormatterFactory::V41;
    QCOMPARE(FormatterFactory::getInstance(), first);

    FormatterFactory::reset();
    QCOMPARE(FormatterFactory::VERSION, QString("V4.3"));
    FormatterFactory::VERSION = "V4.1";
    IFormatterFactory* old = FormatterFactory::getInstance();
    QVERIFY(dynamic_cast<FormatterFactory41*>(old));
    // Shows that the 4.1 builder is not also a 4.3 builder, so the casts in these tests really
    // tell the two apart.
    QVERIFY(!dynamic_cast<FormatterFactory43*>(old));
    FormatterFactory::VERSION = FormatterFactory::V43;
    // The same rule in the other direction: a builder made for 4.1 stays in place although VERSION
    // now names 4.3.
    QCOMPARE(FormatterFactory::getInstance(), old);
    QVERIFY(errorLines().isEmpty());
}

// A failed choice returns null and logs one error, but is not remembered. Correcting VERSION is
// enough for the next call to succeed, with no reset() in between.
void TestFormatterFactory::unknownVersionGivesNoBuilderAndRetries()
{
    FormatterFactory::VERSION = "V5.0";
    QCOMPARE(FormatterFactory::getInstance(), nullptr);
    QCOMPARE(errorLines(), QStringList{"getInstance: Version FormatterFactory inconnue: V5.0"});
    FormatterFactory::VERSION = FormatterFactory::V43;
    QVERIFY(dynamic_cast<FormatterFactory43*>(FormatterFactory::getInstance()));
}

// These requests carry no USER part. GET_IT put in the port's place passes through as plain text,
// so the port has to stay a string and not become a number.
void TestFormatterFactory::portRequestIsDefaultDataAlone()
{
    auto f43 = makeFactory(V43);
    f43->serverConfig()->setServerPort("GET_IT");
    QCOMPARE(f43->createGetItCommmand(),
             "LOCATION=" + L + "&PORT=GET_IT&RESPONSE_TYPE=xml&dummy=1700000000000");
    QCOMPARE(f43->createGetCapabilitiesCommand(),
             "Request=GetCapabilities&SERVICE=WMS&LOCATION=" + L + "&PORT=GET_IT&RESPONSE_TYPE=xml&dummy=1700000000000");
    // A new 4.1 session still has port 80, so the body is exactly D41; the GET_IT port was set
    // only on the configuration of the 4.3 builder.
    auto f41 = makeFactory(V41);
    QCOMPARE(f41->createGetItCommmand(), D41);
    QCOMPARE(f41->createGetCapabilitiesCommand(), "Request=GetCapabilities&SERVICE=WMS&" + D41);
}

// The time is read again for each body, and once per body: the counter goes from 5 to 6 over two
// builds, and a second reading within one build would skip a number.
void TestFormatterFactory::dummyIsReadAtBuildTime()
{
    auto f = makeFactory(V43);
    qint64 now = 5;
    f->setClock([&now] { return now++; });
    QVERIFY(f->createDisconnectCommand().endsWith("&dummy=5"));
    QVERIFY(f->createDisconnectCommand().endsWith("&dummy=6"));

    // An empty clock falls back to the system time in milliseconds. The exact value cannot be
    // known, so it is bracketed between a reading before the build and one after it.
    f->setClock({});
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString body = f->createDisconnectCommand();
    // Skips the six characters of "dummy=" and parses the rest. This works because dummy is the
    // last field of this body; anything after it would make toLongLong return 0 and fail the range
    // check.
    const qint64 dummy = body.mid(body.lastIndexOf("dummy=") + 6).toLongLong();
    QVERIFY(dummy >= before && dummy <= QDateTime::currentMSecsSinceEpoch());
}

// The builder keeps the shared user and configuration objects and reads them on each build, rather
// than copying their texts when they are set. Replacing the user or changing the port in place
// therefore shows up in the next body.
void TestFormatterFactory::sessionIsReadAtBuildTime()
{
    auto f = makeFactory(V43);
    auto relogged = std::make_shared<User>("marie");
    relogged->setId("S2");
    f->setUser(relogged);
    f->serverConfig()->setServerPort("8080");
    QCOMPARE(f->createGetServices(), "USER=marie!S2&ACTION=GetServices&LOCATION=" + L
                                         + "&PORT=8080&RESPONSE_TYPE=xml&dummy=1700000000000");
    // A session id filled in after the user was handed over is used too.
    relogged->setId("S3");
    QVERIFY(f->createGetServices().startsWith("USER=marie!S3&"));

    // Before any login nothing crashes; the texts are empty.
    FormatterFactory43 bare;
    // A builder with neither user nor configuration must still produce bodies: name, session id
    // and location come out empty, giving "USER=!&" and "LOCATION=&".
    QVERIFY(!bare.isInit());
    QVERIFY(bare.createGetServices().startsWith("USER=!&ACTION=GetServices&LOCATION=&"));
    QVERIFY(bare.createThreadKillCommand().startsWith("ACTION=ThreadKill!SESSION_ID%3D&LOCATION=&"));
}

void TestFormatterFactory::sharedBodyElements()
{
    auto f = makeFactory(V43);
    // An empty block still wraps.
    f->user()->setParamsXML("");
    // Looks only for a parameter name, as a check that the short information form still builds
    // when the user's block is empty.
    QVERIFY(f->createInformationAlphaEmptyCommand("F", "1").contains("INFONAME"));
    // The wrapper is sent even around nothing: the value decodes to <PARAMXML></PARAMXML>.
    QVERIFY(f->createCartoCommand("E", "1@1").contains("!PARAMXML%3D%3CPARAMXML%3E%3C%2FPARAMXML%3E&XSL="));

    // Field values travel only with useChampsValues; CHAMPS2 only when given.
    const auto fields = [&f](const QString& a, const QString& b) {
        // Cuts out just the field part of a GetInfo body, from "!CHAMPS1" up to "!PARAMXML". The
        // checks below then stay independent of the rest of the body, but rely on the fields
        // coming directly before the block.
        const QString body = f->createInformationAlphaCommand("S", "1", "0@0", false, a, b);
        const qsizetype from = body.indexOf("!CHAMPS1");
        return body.mid(from, body.indexOf("!PARAMXML") - from);
    };
    // With the option off the names are sent with blank values. The second name appears because
    // "b" is not empty, although the value itself is withheld.
    QCOMPARE(fields("a", "b"), QString("!CHAMPS1%3D!CHAMPS2%3D"));
    QCOMPARE(fields("a", ""), QString("!CHAMPS1%3D"));
    f->setUseChampsValues(true);
    QCOMPARE(fields("a", "b"), QString("!CHAMPS1%3Da!CHAMPS2%3Db"));
    QCOMPARE(fields("a", QString()), QString("!CHAMPS1%3Da"));
    // A null first value is sent as the word null, while CHAMPS2 is left out when its value is
    // null or empty.
    QCOMPARE(fields(QString(), ""), QString("!CHAMPS1%3Dnull"));

    // Performance options: only under 4.3 and only when set.
    QVERIFY(!f->isOptimized());
    // The text acts as a switch: a non-empty value turns the options on and the empty one, further
    // down, turns them off. "yes" itself does not appear in the body.
    f->setOptimizePerformances("yes");
    QVERIFY(f->isOptimized());
    QVERIFY(f->createClearMapCommand("E", "1@1").contains("OUTPUTSIZE%3D1%401!ANTIALIAS%3D0!COMPRESSION%3D0.5&"));
    f->setOnlySelection("1");
    QVERIFY(f->createClearMapCommand("E", "1@1").contains("!COMPRESSION%3D0.5!ONLYSELECTION%3D1&"));
    // ONLYSELECTION does not depend on the performance switch: with that switch off, ANTIALIAS and
    // COMPRESSION vanish and ONLYSELECTION stays.
    f->setOptimizePerformances("");
    QVERIFY(f->createClearMapCommand("E", "1@1").contains("OUTPUTSIZE%3D1%401!ONLYSELECTION%3D1&"));
    // The 4.1 builder accepts both settings but must not send either of them.
    auto f41 = makeFactory(V41);
    f41->setOptimizePerformances("yes");
    f41->setOnlySelection("1");
    QVERIFY(!f41->createClearMapCommand("E", "1@1").contains("ANTIALIAS"));
    QVERIFY(!f41->createClearMapCommand("E", "1@1").contains("ONLYSELECTION"));
}

// The node is written as text just before the first </clientParams>, without added line breaks or
// indentation. The second, empty clientParams in the sample proves that only the first one is
// filled.
void TestFormatterFactory::addNodeToParamXML()
{
    auto f = makeFactory(V43);
    pugi::xml_document doc;
    // parse_ws_pcdata makes pugixml keep text nodes made only of white space, which its default
    // parsing drops.
    doc.load_string("<extra a=\"1\">x &amp; y</extra>", pugi::parse_default | pugi::parse_ws_pcdata);
    f->user()->setParamsXML("<clientParams><a/></clientParams><clientParams></clientParams>");
    f->addNodeToParamXML(doc.first_child());
    QCOMPARE(f->user()->paramsXML(),
             QString("<clientParams><a/><extra a=\"1\">x &amp; y</extra></clientParams><clientParams></clientParams>"));
    // The block is already XML text when the body is built, so its "&amp;" is encoded once more
    // and travels as %26amp%3B; decoding the field gives back the same XML.
    QVERIFY(f->createCartoCommand("E", "1@1").contains("%3Cextra%20a%3D%221%22%3Ex%20%26amp%3B%20y%3C%2Fextra%3E"));

    // With no clientParams element there is no place to insert, and the block stays unchanged.
    f->user()->setParamsXML("<other/>");
    f->addNodeToParamXML(doc.first_child());
    QCOMPARE(f->user()->paramsXML(), QString("<other/>"));
}

// The table fixes which forms of an element are removed from the user's block: those with some
// content on one line and the self-closing ones, whatever their attributes or letter case.
void TestFormatterFactory::removeNodeFromParamXML_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const QString open = "<clientParams>", close = "</clientParams>";
    QTest::newRow("absent name") << open + "<a>1</a>" + close << "zz" << open + "<a>1</a>" + close;
    // Both elements go, although the first opens as Tag and closes as TAG: the name is matched
    // without regard to case, and all matches are removed, not just the first.
    QTest::newRow("content, any case") << open + "<Tag>1</TAG><b>2</b><tag>3</tag>" + close << "tag"
                                       << open + "<b>2</b>" + close;
    QTest::newRow("empty content kept") << open + "<tag></tag>" + close << "tag" << open + "<tag></tag>" + close;
    // Guards against a match that begins at the empty element and runs on to the last </tag>,
    // which would take <b>2</b> with it. Only the third element is removed.
    QTest::newRow("empty element keeps its neighbours")
        << open + "<tag></tag><b>2</b><tag>3</tag>" + close << "tag" << open + "<tag></tag><b>2</b>" + close;
    // Covers a self-closing element both without and with an attribute; <b/> shows that other
    // self-closing elements are left alone.
    QTest::newRow("self-closing removed") << open + "<tag/><tag x=\"1\"/><b/>" + close << "tag"
                                          << open + "<b/>" + close;
    // Content ends at the nearest closing tag. A longest match would run from the first <tag> to
    // the last </tag> and delete <b>2</b> as well.
    QTest::newRow("attributes, shortest content")
        << open + "<tag k=\"v\">1</tag><b>2</b><tag>3</tag>" + close << "tag" << open + "<b>2</b>" + close;
    QTest::newRow("multi-line content kept") << open + "<tag>1\n2</tag>" + close << "tag"
                                             << open + "<tag>1\n2</tag>" + close;
    // The name is a tag name, never a pattern.
    QTest::newRow("name escaped") << open + "<axb>1</axb><a.b>2</a.b>" + close << "a.b"
                                  << open + "<axb>1</axb>" + close;
    // Used as a pattern, ".*" would match the element a; taken literally it names nothing, so the
    // block is unchanged.
    QTest::newRow("pattern-like name") << open + "<a>1</a>" + close << ".*" << open + "<a>1</a>" + close;
}

void TestFormatterFactory::removeNodeFromParamXML()
{
    QFETCH(QString, block);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    auto f = makeFactory(V43);
    f->user()->setParamsXML(block);
    f->removeNodeFromParamXML(name);
    QCOMPARE(f->user()->paramsXML(), expected);
}

// Login, services, map and legend ---------------------------------------------

void TestFormatterFactory::loginServicesMapLegend_data()
{
    addColumns();
    // Digest expected for the password "secret" in the ConnectXML rows of both versions. The RSA
    // rows send the password argument as given, without this step.
    const QString md5 = "5ebe2294ecd0e0f08eab7690d2a6ee69";
    row("4.3 ConnectXML", V43, [](IFormatterFactory& f) { return f.createAuthCommand("jean", "secret"); },
        "ACTION=ConnectXML!PASSWORD%3D" + md5 + "!USERNAME%3Djean&" + D43);
    // An empty password is digested like any other, so the field is not blank.
    row("4.3 ConnectXML empty password", V43, [](IFormatterFactory& f) { return f.createAuthCommand("jean", ""); },
        "ACTION=ConnectXML!PASSWORD%3Dd41d8cd98f00b204e9800998ecf8427e!USERNAME%3Djean&" + D43);
    // With the RSA flag the action name changes, "0a1b" is passed on unhashed and the key id is
    // added as IDRSA.
    row("4.3 ConnectRSAXML", V43,
        [](IFormatterFactory& f) { return f.createAuthCommand("jean", "0a1b", true, "K7"); },
        "ACTION=ConnectRSAXML!IDRSA%3DK7!PASSWORD%3D0a1b!USERNAME%3Djean&" + D43);
    row("4.3 GetConnectionPageRSA", V43, [](IFormatterFactory& f) { return f.createRSACommand(); },
        "ACTION=GetConnectionPageRSA&XSL=formlogin.xsl&" + D43);
    // The comma between the groups is encoded as %2C, so the list arrives as one value.
    row("4.3 SSOConnect", V43,
        [](IFormatterFactory& f) { return f.createSSOAuthCommandWithGroups("marie", "g1,g2", "42"); },
        "ACTION=SSOConnect!USERNAME%3Dmarie!GROUPS%3Dg1%2Cg2!DESCRIPTION%3D42&" + D43);
    // Here the '!' in the USER field joins the name and the description, not a name and a session
    // id as in U.
    row("4.3 VerifyUser", V43, [](IFormatterFactory& f) { return f.createSSOAuthCommand("marie", "42"); },
        "ACTION=VerifyUser&USER=marie!42&" + D43);
    row("4.3 GetServices", V43, [](IFormatterFactory& f) { return f.createGetServices(); },
        U + "ACTION=GetServices&" + D43);
    // One 4.3 body where the default data comes before ACTION instead of closing the body.
    row("4.3 ReloadAuthentication", V43, [](IFormatterFactory& f) { return f.createReloadAuthenticationCommand(); },
        D43 + "&ACTION=ReloadAuthentication");
    // The location appears twice, once from the command itself and once from the default data.
    row("4.3 GetFonction", V43, [](IFormatterFactory& f) { return f.createMenuCommand(); },
        U + "ACTION=GetFonction&XSL=null&LOCATION=" + L + "&" + D43);
    row("4.3 Disconnect", V43, [](IFormatterFactory& f) { return f.createDisconnectCommand(); },
        U + "ACTION=Disconnect&" + D43);
    row("4.3 ThreadKill", V43, [](IFormatterFactory& f) { return f.createThreadKillCommand(); },
        "ACTION=ThreadKill!SESSION_ID%3DS1&" + D43);
    // The extent argument may carry further parameters after '!'. Encoding leaves '!' plain and
    // turns '=' and '@' into %3D and %40, so "100@200@300@400!TOOLTIPS=0" becomes two parameters
    // of the action.
    row("4.3 BuildMap image handler", V43,
        [](IFormatterFactory& f) {
            return f.createCartoCommand("100@200@300@400!TOOLTIPS=0", "800@600", "null", false, false, {}, {}, {},
                                        false, false);
        },
        U + "ACTION=BuildMap!EMPRISE%3D100%40200%40300%40400!TOOLTIPS%3D0!OUTPUTSIZE%3D800%40600"
            "!SHOWECHELLE%3D0!SHOWLEGENDE%3D0!SHOWCOPYRIGHTS%3D0!" + P + "&XSL=null&" + D43);
    row("4.3 BuildMap first extent", V43,
        [](IFormatterFactory& f) { return f.createCartoCommand("ALL!LEGEND=Routes=1@Eau=0", "800@600"); },
        U + "ACTION=BuildMap!EMPRISE%3DALL!LEGEND%3DRoutes%3D1%40Eau%3D0!OUTPUTSIZE%3D800%40600"
            "!SHOWECHELLE%3D0!SHOWLEGENDE%3D1!SHOWCOPYRIGHTS%3D1!" + P + "&XSL=null&" + D43);
    // The mini-map flag forces SHOWLEGENDE to 0 even though the legend argument is true. CHAMPS1
    // carries "v" only because setUseChampsValues is on.
    row("4.3 BuildMap mini-map, selection, fields", V43,
        [](IFormatterFactory& f) {
            f.setUseChampsValues(true);
            return f.createCartoCommand("E", "1@1", "m.xsl", true, true, "S", "12", "v", true, true, "Lay");
        },
        U + "ACTION=BuildMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401!SHOWECHELLE%3D1!SHOWLEGENDE%3D0!SHOWCOPYRIGHTS%3D1"
            "!ACTIVE_LAYER_NAME%3DLay!SELECT%3DS!ALPHAJ%3D12!CHAMPS1%3Dv!MINIMAP%3D1!" + P + "&XSL=m.xsl&" + D43);
    // A search name with null ids selects nothing: SELECT, ALPHAJ and CHAMPS1 are all left out,
    // and the empty layer name drops ACTIVE_LAYER_NAME.
    row("4.3 BuildMap search name without ids", V43,
        [](IFormatterFactory& f) {
            return f.createCartoCommand("E", "1@1", "null", false, false, "S", QString(), "v", true, true, "");
        },
        U + "ACTION=BuildMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401!SHOWECHELLE%3D0!SHOWLEGENDE%3D1!SHOWCOPYRIGHTS%3D1!"
            + P + "&XSL=null&" + D43);
    // "yes" for setOnlySelection is sent as 1, so this setting is also a switch whose text does
    // not travel. The three options come between MINIMAP and the user's block.
    row("4.3 BuildMap performance options", V43,
        [](IFormatterFactory& f) {
            f.setOptimizePerformances("yes");
            f.setOnlySelection("yes");
            return f.createCartoCommand("E", "1@1", "null", true);
        },
        U + "ACTION=BuildMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401!SHOWECHELLE%3D0!SHOWLEGENDE%3D0!SHOWCOPYRIGHTS%3D1"
            "!MINIMAP%3D1!ANTIALIAS%3D0!COMPRESSION%3D0.5!ONLYSELECTION%3D1!" + P + "&XSL=null&" + D43);
    row("4.3 GetLegend", V43, [](IFormatterFactory& f) { return f.createLegendCommand("E", "1@1"); },
        U + "ACTION=GetLegend!EMPRISE%3DE!IGNORE_GROUP_VISIBILITY%3D0!OUTPUTSIZE%3D1%401&XSL=null&" + D43);
    // The trailing '!' of the extent is kept, which gives "!!" before OUTPUTSIZE. In 4.3 the layer
    // states travel under the name LEGEND; the 4.1 row below appends them without a name, as
    // "!A%3D1".
    row("4.3 UpdateLegende legend manager", V43,
        [](IFormatterFactory& f) {
            return f.createUpdateLegendCommand("E!TOOLTIPS=0!", "Routes=1@Eau=0", "1@1", true);
        },
        U + "ACTION=UpdateLegende!EMPRISE%3DE!TOOLTIPS%3D0!!OUTPUTSIZE%3D1%401!SHOWLEGENDE%3D0"
            "!LEGEND%3DRoutes%3D1%40Eau%3D0&XSL=null&" + D43);
    // Not available in 4.3: the result is null and nothing is logged. Compare the 4.1 rows near
    // the end that give no text but do log an error.
    row("4.3 OrderLegend", V43, [](IFormatterFactory& f) { return f.createReOrderLegendCommand("a", "b", 1); },
        NONE);
    row("4.3 ClearMap", V43, [](IFormatterFactory& f) { return f.createClearMapCommand("E", "1@1"); },
        U + "ACTION=ClearMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401&XSL=null&" + D43);

    // In 4.1 the name and password are separate fields after the action, while 4.3 puts them
    // inside the ACTION value.
    row("4.1 ConnectXML", V41, [](IFormatterFactory& f) { return f.createAuthCommand("jean", "secret"); },
        D41 + "&ACTION=ConnectXML&username=jean&userpassword=" + md5);
    // The RSA form adds SERVERLOC and IDRSA in front of the default data; the plain form above has
    // neither.
    row("4.1 ConnectRSAXML", V41,
        [](IFormatterFactory& f) { return f.createAuthCommand("jean", "0a1b", true, "K7"); },
        "SERVERLOC=" + L + "&IDRSA=K7&" + D41 + "&ACTION=ConnectRSAXML&username=jean&userpassword=0a1b");
    row("4.1 GetConnectionPageRSA", V41, [](IFormatterFactory& f) { return f.createRSACommand(); },
        D41 + "&ACTION=GetConnectionPageRSA&LOCATION=" + L + "&XSL=formlogin.xsl");
    row("4.1 SSOConnect", V41,
        [](IFormatterFactory& f) { return f.createSSOAuthCommandWithGroups("marie", "g", "42"); }, NONE);
    row("4.1 VerifyUser", V41, [](IFormatterFactory& f) { return f.createSSOAuthCommand("marie", "42"); },
        D41 + "&ACTION=VerifyUser&LOCATION=" + L + "&USER=marie!42");
    row("4.1 GetServices", V41, [](IFormatterFactory& f) { return f.createGetServices(); },
        D41 + "&" + U + "ACTION=GetServices&LOCATION=" + L);
    row("4.1 GetFonction", V41, [](IFormatterFactory& f) { return f.createMenuCommand(); },
        U + "ACTION=GetFonction!" + LOC + "&XSL=null&" + D41);
    row("4.1 ThreadKill", V41, [](IFormatterFactory& f) { return f.createThreadKillCommand(); },
        D41 + "&ACTION=ThreadKill&SESSION_ID=S1");
    row("4.1 Disconnect", V41, [](IFormatterFactory& f) { return f.createDisconnectCommand(); },
        U + "ACTION=Disconnect&" + D41);
    // Default arguments come from IFormatterFactory, through which both versions are called, so
    // the scale shown here as 1 and in 4.3 as 0 is decided past the call, not by the caller. The
    // performance option is set to show that 4.1 ignores it.
    row("4.1 BuildMap defaults", V41,
        [](IFormatterFactory& f) {
            f.setOptimizePerformances("yes");
            return f.createCartoCommand("E", "1@1");
        },
        D41 + "&" + U + "ACTION=BuildMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401!" + LOC
            + "!SHOWECHELLE%3D1!SHOWLEGENDE%3D1!SHOWCOPYRIGHTS%3D1!" + P + "&FORMAT=4&XSL=null");
    // The group flag is a separate field here, ignoreGroupVisibility=1, whereas 4.3 sends
    // IGNORE_GROUP_VISIBILITY inside the action.
    row("4.1 GetLegend", V41, [](IFormatterFactory& f) { return f.createLegendCommand("E", "1@1", true); },
        D41 + "&" + U + "ACTION=GetLegend!EMPRISE%3DE!OUTPUTSIZE%3D1%401!" + LOC
            + "&ignoreGroupVisibility=1&XSL=null");
    row("4.1 UpdateLegende", V41,
        [](IFormatterFactory& f) { return f.createUpdateLegendCommand("E", "A=1", "1@1", true); },
        U + "ACTION=UpdateLegende!EMPRISE%3DE!OUTPUTSIZE%3D1%401!SHOWLEGENDE%3D1!clearMap%3D1!A%3D1!" + LOC
            + "&FORMAT=4&XSL=null&" + D41);
    row("4.1 OrderLegend", V41, [](IFormatterFactory& f) { return f.createReOrderLegendCommand("n1", "n2", 3); },
        U + "ACTION=OrderLegend!" + LOC + "&SRC_NODE=n1&DEST_NODE=n2&POSITION=3&" + D41);
    row("4.1 ClearMap", V41, [](IFormatterFactory& f) { return f.createClearMapCommand("E", "1@1"); },
        U + "ACTION=ClearMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401!" + LOC + "&XSL=null&" + D41);
}

// Search, analysis, editing tools, map clicks and extensions -------------------

void TestFormatterFactory::searchAnalysisEditingClicks_data()
{
    addColumns();
    // Criteria follow the action as separate fields in the order given: RUE before NUM, so they
    // are not sorted. Values are encoded as UTF-8, É becoming %C3%89, while the apostrophe stays
    // plain.
    row("4.3 Recherche text search", V43,
        [](IFormatterFactory& f) {
            return f.createSearchCommand("Adresses", {}, false, false, false, {},
                                         {{"RUE", QString::fromUtf8("Rue de l'Église")}, {"NUM", "3"}});
        },
        U + "ACTION=Recherche!NAME%3DAdresses!INTERACTIVE%3D0!ALLFILTERS%3D0!ALLFILLED%3D0"
            "&RUE=Rue%20de%20l'%C3%89glise&NUM=3&XSL=null&" + D43);
    // Search options ride on the name after '!', in the same way as the extras on a map extent,
    // and come before the three standard flags.
    row("4.3 Recherche proximity, nothing received", V43,
        [](IFormatterFactory& f) {
            return f.createSearchCommand("POI!IGNORE_FEATURES=@!FILTER_EXTENT=1@2@3@4", {}, false, false, false, {},
                                         {{"MAX_RESULTS", "70"}});
        },
        U + "ACTION=Recherche!NAME%3DPOI!IGNORE_FEATURES%3D%40!FILTER_EXTENT%3D1%402%403%404"
            "!INTERACTIVE%3D0!ALLFILTERS%3D0!ALLFILLED%3D0&MAX_RESULTS=70&XSL=null&" + D43);
    // The switch is used as a parameter name with the value 1: "SW" becomes SW=1.
    row("4.3 Recherche switch and filter", V43,
        [](IFormatterFactory& f) { return f.createSearchCommand("S", "SW", true, true, true, "F"); },
        U + "ACTION=Recherche!NAME%3DS!INTERACTIVE%3D1!ALLFILTERS%3D1!ALLFILLED%3D1!SW%3D1!FILTERTOLOAD%3DF"
            "&XSL=null&" + D43);
    row("4.3 SuggestContent", V43,
        [](IFormatterFactory& f) { return f.createSuggestCommand("RUE", "Adresses", 1, {{"RUE", "vic"}}); },
        U + "ACTION=SuggestContent!TYPE%3D1!NAME%3DAdresses!FILTERNAME%3DRUE&RUE=vic&XSL=null&" + D43);
    row("4.3 GetFilterContent", V43,
        [](IFormatterFactory& f) { return f.createGetFilterContentCommand("COMMUNE", "Adr"); },
        U + "ACTION=GetFilterContent!TYPE%3D1!NAME%3DAdr!FILTERNAME%3DCOMMUNE&XSL=null&" + D43);
    row("4.3 BuildAnalyse menu", V43,
        [](IFormatterFactory& f) { return f.createAnalysisCommand(QString::fromUtf8("Densité"), 3, "E", "1@1", false); },
        U + "ACTION=BuildAnalyse!NAME%3DDensit%C3%A9!CLEARANALYSE%3D0!INTERACTIVE%3D0!EMPRISE%3DE"
            "!OUTPUTSIZE%3D1%401!SHOWECHELLE%3D0!TYPE%3D3&XSL=null&" + D43);
    // The legend entries are joined with '@' into one parameter, A@B, inside the action, while the
    // extra pairs become separate fields between the action and XSL.
    row("4.3 BuildAnalyse legend and extras", V43,
        [](IFormatterFactory& f) {
            f.setOptimizePerformances("yes");
            return f.createAnalysisCommand("A", 3, "E", "1@1", true, true, "x.xsl", true, {{"K", "v"}},
                                           QStringList{"A", "B"});
        },
        U + "ACTION=BuildAnalyse!NAME%3DA!CLEARANALYSE%3D1!INTERACTIVE%3D1!EMPRISE%3DE!OUTPUTSIZE%3D1%401"
            "!SHOWECHELLE%3D1!TYPE%3D3!ANTIALIAS%3D0!COMPRESSION%3D0.5!LEGEND%3DA%40B&K=v&XSL=x.xsl&" + D43);
    row("4.3 RemoveAnalyse", V43,
        [](IFormatterFactory& f) { return f.createRemoveAnalysisCommand("E", "1@1", "Dens"); },
        U + "ACTION=RemoveAnalyse!ANALYSES%3DDens!EMPRISE%3DE!OUTPUTSIZE%3D1%401&XSL=null&" + D43);
    // 4.3 does not send the size and repeats the location. The 4.1 row for the same call sends the
    // size and adds EXPORT_EXCEL=1.
    row("4.3 BuildStatistique", V43,
        [](IFormatterFactory& f) { return f.createStatisticCommand("St", "1@1", true, "null", {{"K", "v"}}); },
        U + "ACTION=BuildStatistique!NAME%3DSt!INTERACTIVE%3D1&K=v&LOCATION=" + L + "&XSL=null&" + D43);
    row("4.3 BuildTableauBord", V43, [](IFormatterFactory& f) { return f.createTableCommand("T"); },
        U + "ACTION=BuildTableauBord!NAME%3DT!INTERACTIVE%3D0&XSL=null&LOCATION=" + L + "&" + D43);
    row("4.3 EditLayer", V43,
        [](IFormatterFactory& f) { return f.createEditLayer(QString::fromUtf8("Réseau"), "E", "1@1"); },
        U + "ACTION=EditLayer!NAME%3DR%C3%A9seau!EMPRISE%3DE!OUTPUTSIZE%3D1%401!INTERACTIVE%3D0"
            "!LAYER_EDITION%3D1!LAYER_EDITION_XML%3D1&" + D43);
    // Snap, filter and extra pairs appear only when given; the shorter call above has none of
    // them. For the same arguments the 4.1 row sends bare flag names and leaves out the extra
    // pair.
    row("4.3 EditLayer snap, filter, extras", V43,
        [](IFormatterFactory& f) { return f.createEditLayer("L", "E", "1@1", true, true, "F", {{"K", "v"}}); },
        U + "ACTION=EditLayer!NAME%3DL!EMPRISE%3DE!OUTPUTSIZE%3D1%401!INTERACTIVE%3D1!LAYER_EDITION%3D1"
            "!LAYER_EDITION_XML%3D1!LAYER_SNAP_XML%3D1!FILTERTOLOAD%3DF&K=v&" + D43);
    // Empty lists keep their names with a blank value, and SELECTION is sent as a bare name
    // without '='. The layer is called MODIFNAME here and LAYER in 4.1.
    row("4.3 EditionTool delete only", V43,
        [](IFormatterFactory& f) { return f.createEditionToolCommand("L", "", "", "12,13", "E"); },
        U + "ACTION=EditionTool!MODIFNAME%3DL!ADDED%3D!EDITED%3D!DELETED%3D12%2C13!SELECTION!EMPRISE%3DE&" + D43);
    row("4.3 GetGeometryModification", V43, [](IFormatterFactory& f) { return f.createGeoCodeCommand(); },
        U + "ACTION=GetGeometryModification&" + D43);
    // Position and tolerance are joined as x@y@tolerance: 651234.5, 6862001.25 and 12.5. The layer
    // follows "-1@" in OBJETCLICK.
    row("4.3 ClickMap active layer", V43,
        [](IFormatterFactory& f) {
            return f.createObjectClickCommand(QPointF(651234.5, 6862001.25), 12.5, "Parcelles");
        },
        U + "ACTION=ClickMap!POSITION%3D651234.5%406862001.25%4012.5!OBJETCLICK%3D-1%40Parcelles&XSL=null&"
            + D43);
    // Numbers use the shortest text that reads back as the same double: 0.1 + 0.2 needs all 17
    // digits, 40 gets no decimals and -0.0 loses its sign. The empty layer name removes
    // OBJETCLICK.
    row("4.3 ClickMap shortest numbers, selection", V43,
        [](IFormatterFactory& f) {
            return f.createObjectClickCommand(QPointF(0.1 + 0.2, -0.0), 40, "", true);
        },
        U + "ACTION=ClickMap!POSITION%3D0.30000000000000004%400%4040!USE_SELECTION%3D1&XSL=null&" + D43);
    row("4.3 Select by extent", V43,
        [](IFormatterFactory& f) { return f.createSelectCommand("E", "1@1", "Sel"); },
        U + "ACTION=Select!EMPRISE%3DE!SELECTION_EXTENT%3DE!OUTPUTSIZE%3D1%401!SHOWECHELLE%3D0"
            "!SELECTION_LAYER%3DSel&XSL=null&" + D43);
    // For the point (100, 200) and distance 5 the extent is 95@195@5@5: the point less the
    // distance on both axes, then the distance itself twice.
    row("4.3 Select around point", V43,
        [](IFormatterFactory& f) { return f.createObjectSelectCotationCommand(QPointF(100, 200), 5, "Sel"); },
        U + "ACTION=Select!SELECTION_EXTENT%3D95%40195%405%405!SELECTION_LAYER%3DSel&XSL=null&" + D43);
    row("4.3 Cotation", V43, [](IFormatterFactory& f) { return f.createCotationCommand(1.5, 2, "1@1"); },
        U + "ACTION=Cotation!COTATION%3D1!OUTPUTSIZE%3D1%401!COEFPERIMETRE%3D1.5!COEFSURFACE%3D2&XSL=null&"
            + D43);
    row("4.3 GetFieldInfo", V43, [](IFormatterFactory& f) { return f.createFieldInfoCommand("S"); },
        U + "ACTION=GetFieldInfo!SELECT%3DS&" + D43);
    row("4.3 Plugin GetFunctions", V43,
        [](IFormatterFactory& f) {
            return f.createPluginCommand("MobileOstrel.action", {{"PLUGIN_ACTION", "GetFunctions"}});
        },
        U + "ACTION=Plugin!NAME%3DMobileOstrel.action&PLUGIN_ACTION=GetFunctions&" + D43);
    // Pairs keep their names as given, so "name" stays in lower case beside EMPRISE; their values
    // are encoded, '@' becoming %40.
    row("4.3 Plugin ValidateGeo", V43,
        [](IFormatterFactory& f) {
            return f.createPluginCommand("DataVersioning.modification",
                                         {{"PLUGIN_ACTION", "ValidateGeo"}, {"name", "L"}, {"EMPRISE", "1@2@3@4"}});
        },
        U + "ACTION=Plugin!NAME%3DDataVersioning.modification&PLUGIN_ACTION=ValidateGeo&name=L"
            "&EMPRISE=1%402%403%404&" + D43);
    row("4.3 Plugin without pairs", V43, [](IFormatterFactory& f) { return f.createPluginCommand("X.y"); },
        U + "ACTION=Plugin!NAME%3DX.y&" + D43);
    // A free command may hold its own parameters after '!'; they are encoded like those of the
    // named actions.
    row("4.3 free command", V43,
        [](IFormatterFactory& f) { return f.createGenericCommand("Foo!A=1", {{"K", "v"}}); },
        U + "ACTION=Foo!A%3D1&K=v&" + D43);

    // The 4.1 search body has no XSL field, whereas the 4.3 one sends XSL=null.
    row("4.1 Recherche", V41,
        [](IFormatterFactory& f) { return f.createSearchCommand("S", {}, false, false, false, {}, {{"K", "v"}}); },
        U + "ACTION=Recherche!NAME%3DS!" + LOC + "!INTERACTIVE%3D0!ALLFILTERS%3D0!ALLFILLED%3D0&K=v&" + D41);
    row("4.1 SuggestContent", V41, [](IFormatterFactory& f) { return f.createSuggestCommand("F", "A"); },
        U + "ACTION=SuggestContent!TYPE%3D1!NAME%3DA!FILTERNAME%3DF!" + LOC + "&XSL=null&" + D41);
    // Null without a logged error, unlike InfoFieldFilter in the next table.
    row("4.1 GetFilterContent", V41, [](IFormatterFactory& f) { return f.createGetFilterContentCommand("F", "A"); },
        NONE);
    // FORMAT is a parameter inside the action here; the 4.1 BuildMap row sends it as a separate
    // field.
    row("4.1 BuildAnalyse", V41,
        [](IFormatterFactory& f) { return f.createAnalysisCommand("A", 3, "E", "1@1", false); },
        U + "ACTION=BuildAnalyse!NAME%3DA!CLEARANALYSE%3D0!" + LOC
            + "!INTERACTIVE%3D0!EMPRISE%3DE!OUTPUTSIZE%3D1%401!SHOWECHELLE%3D1!TYPE%3D3!FORMAT%3D4&XSL=null&"
            + D41);
    row("4.1 RemoveAnalyse", V41,
        [](IFormatterFactory& f) { return f.createRemoveAnalysisCommand("E", "1@1", "A"); },
        D41 + "&" + U + "ACTION=RemoveAnalyse!ANALYSES%3DA!EMPRISE%3DE!OUTPUTSIZE%3D1%401!" + LOC + "&XSL=null");
    row("4.1 BuildStatistique", V41,
        [](IFormatterFactory& f) { return f.createStatisticCommand("St", "1@1", true, "null", {{"K", "v"}}); },
        U + "ACTION=BuildStatistique!NAME%3DSt!OUTPUTSIZE%3D1%401!" + LOC
            + "!INTERACTIVE%3D1!EXPORT_EXCEL%3D1&K=v&XSL=null&" + D41);
    // The size comes from the default argument, 600@400, which the 4.3 row for the same call does
    // not show.
    row("4.1 BuildTableauBord", V41, [](IFormatterFactory& f) { return f.createTableCommand("T"); },
        U + "ACTION=BuildTableauBord!NAME%3DT!OUTPUTSIZE%3D600%40400!" + LOC + "!INTERACTIVE%3D0&XSL=null&" + D41);
    row("4.1 EditLayer", V41,
        [](IFormatterFactory& f) { return f.createEditLayer("L", "E", "1@1", true, true, "F", {{"K", "v"}}); },
        U + "ACTION=EditLayer!NAME%3DL!EMPRISE%3DE!OUTPUTSIZE%3D1%401!" + LOC
            + "!LAYER_EDITION!LAYER_EDITION_XML!LAYER_SNAP_XML!FILTERTOLOAD%3DF!RETURN_LAYER_XML&" + D41);
    row("4.1 EditionTool", V41,
        [](IFormatterFactory& f) { return f.createEditionToolCommand("L", "a", "b", "c", "E"); },
        U + "ACTION=EditionTool!LAYER%3DL!ADDED%3Da!EDITED%3Db!DELETED%3Dc!SELECTION!EMPRISE%3DE!" + LOC + "&"
            + D41);
    row("4.1 GetGeometryModification", V41, [](IFormatterFactory& f) { return f.createGeoCodeCommand(); },
        U + "ACTION=Geocode!GetNewShapesBack!" + LOC + "&" + D41);
    // This body closes with FORMAT=0, the port and the response type, and has no dummy, so D41
    // cannot be used. The point selection and Cotation rows of 4.1 leave dummy out as well.
    row("4.1 ClickMap", V41,
        [](IFormatterFactory& f) { return f.createObjectClickCommand(QPointF(1, 2), 3, "Lay"); },
        U + "ACTION=ClickMap!POSITION%3D1%402%403!OBJETCLICK%3D-1%40Lay!" + LOC
            + "&XSL=null&FORMAT=0&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 Select by extent", V41,
        [](IFormatterFactory& f) { return f.createSelectCommand("E", "1@1", "Sel"); },
        D41 + "&" + U + "ACTION=Select!EMPRISE%3DE!SELECTION_EXTENT%3DE!OUTPUTSIZE%3D1%401!" + LOC
            + "!SHOWECHELLE%3D1!SELECTION_LAYER%3DSel&XSL=null");
    row("4.1 Select around point", V41,
        [](IFormatterFactory& f) { return f.createObjectSelectCotationCommand(QPointF(100, 200), 5); },
        U + "ACTION=Select!SELECTION_EXTENT%3D95%40195%405%405!" + LOC
            + "&XSL=null&FORMAT=0&PORT=80&RESPONSE_TYPE=xml");
    // The two coefficients are separate fields in mixed case here and upper-case parameters of the
    // action in 4.3.
    row("4.1 Cotation", V41, [](IFormatterFactory& f) { return f.createCotationCommand(1.5, 2, "1@1"); },
        U + "ACTION=Cotation!COTATION%3D1!OUTPUTSIZE%3D1%401!" + LOC
            + "&coefPerimetre=1.5&coefSurface=2&XSL=null&FORMAT=4&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 Plugin", V41,
        [](IFormatterFactory& f) { return f.createPluginCommand("X.y", {{"PLUGIN_ACTION", "A"}}); },
        U + "ACTION=Plugin!NAME%3DX.y!" + LOC + "&PLUGIN_ACTION=A&" + D41);
    // The location is a separate field after the caller's pairs, and the body ends without dummy.
    row("4.1 free command", V41, [](IFormatterFactory& f) { return f.createGenericCommand("Foo", {{"K", "v"}}); },
        U + "ACTION=Foo&K=v&LOCATION=" + L + "&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 GetFieldInfo", V41, [](IFormatterFactory& f) { return f.createFieldInfoCommand("S"); },
        U + "ACTION=GetFieldInfo!SELECT%3DS&" + D41);
}

// Information sheets -------------------------------------------------------------

void TestFormatterFactory::informationSheets_data()
{
    addColumns();
    // The record is addressed as a search: SELECT names it and ALPHAJ holds the id with a trailing
    // '@', "12@". VAL1 and VAL2 are given but sent blank, because setUseChampsValues was not
    // called.
    row("4.3 GetInfo on search, for editing", V43,
        [](IFormatterFactory& f) {
            return f.createInformationAlphaCommand("Parcelles", "12", "0@0", true, "VAL1", "VAL2", {}, true);
        },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D0%400!SELECT%3DParcelles!ALPHAJ%3D12%40!MAJ%3Dyes"
            "!CHAMPS1%3D!CHAMPS2%3D!" + P + "&XSL=null&" + D43);
    // The false before the style sheet picks the sheet form: INFONAME and IDENT replace SELECT and
    // ALPHAJ, and the ids "12@13" get no trailing '@'. The empty second value drops CHAMPS2.
    row("4.3 GetInfo sheet form, fields, export field", V43,
        [](IFormatterFactory& f) {
            f.setUseChampsValues(true);
            f.setOptimizePerformances("yes");
            return f.createInformationAlphaCommand("Fiche", "12@13", "0@0", false, "a", "", "EX", false, "p.xsl");
        },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D0%400!INFONAME%3DFiche!IDENT%3D12%4013!EXPORTFIELD%3DEX"
            "!ANTIALIAS%3D0!COMPRESSION%3D0.5!CHAMPS1%3Da!" + P + "&XSL=p.xsl&" + D43);
    // Null and empty differ for the first value: null is sent as the word null. A null export
    // field is left out, just as an empty one is in the next row.
    row("4.3 GetInfo pending edit, absent values", V43,
        [](IFormatterFactory& f) {
            f.setUseChampsValues(true);
            return f.createInformationAlphaCommand("F", "7", "0@0", false, QString(), QString(), QString(), false);
        },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D0%400!INFONAME%3DF!IDENT%3D7!CHAMPS1%3Dnull!" + P
            + "&XSL=null&" + D43);
    row("4.3 GetInfo defaults, empty export field", V43,
        [](IFormatterFactory& f) { return f.createInformationAlphaCommand("S", "5", "600@400", false, "", "", ""); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D600%40400!SELECT%3DS!ALPHAJ%3D5%40!CHAMPS1%3D!" + P
            + "&XSL=null&" + D43);
    // The performance options come after the user's block here and before CHAMPS1 in the other
    // GetInfo form. The body ends with port and location only, without response type or dummy.
    row("4.3 GetInfo info.xsl", V43,
        [](IFormatterFactory& f) {
            f.setOptimizePerformances("yes");
            return f.createInformationAlphaHTMLCommand("S", "5");
        },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D600%40400!SELECT%3DS!ALPHAJ%3D5%40!CHAMPS1%3D!" + P
            + "!ANTIALIAS%3D0!COMPRESSION%3D0.5&XSL=info.xsl&PORT=80&LOCATION=" + L);
    row("4.3 GetInfo short form", V43,
        [](IFormatterFactory& f) { return f.createInformationAlphaEmptyCommand("F", "9"); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D600%40400!INFONAME%3DF!IDENT%3D9&XSL=null&" + D43);
    // The join field is used twice: as the value of JOINFIELD and as the name of the field that
    // carries the key, ID_PARC=42.
    row("4.3 GetInfoAddRecordForm", V43,
        [](IFormatterFactory& f) { return f.createInformationAlphaJoinEmptyCommand("ID_PARC", "Travaux", "42"); },
        U + "ACTION=GetInfoAddRecordForm!INFONAME%3DTravaux!JOINFIELD%3DID_PARC!" + P + "&ID_PARC=42&XSL=null&"
            + D43);
    // An empty join field and value are not skipped: the pair is still written and leaves a lone
    // "=" between two '&'.
    row("4.3 GetInfoAddRecordForm presentation", V43,
        [](IFormatterFactory& f) { return f.createInformationAlphaJoinEmptyCommand("", "Fiche", "", "pres.xsl"); },
        U + "ACTION=GetInfoAddRecordForm!INFONAME%3DFiche!JOINFIELD%3D!" + P + "&=&XSL=pres.xsl&" + D43);
    // A style sheet given as an empty string is sent as "XSL="; only leaving the argument out
    // gives XSL=null.
    row("4.3 GetInfoAddRecordForm empty XSL", V43,
        [](IFormatterFactory& f) { return f.createInformationAlphaJoinEmptyCommand("J", "F", "v", ""); },
        U + "ACTION=GetInfoAddRecordForm!INFONAME%3DF!JOINFIELD%3DJ!" + P + "&J=v&XSL=&" + D43);
    // The state "NO" does not appear in the body. The 4.1 builder does send it, as GIVE_STATE.
    row("4.3 AddRecordAlpha ignores state", V43,
        [](IFormatterFactory& f) {
            return f.createInfoSheetAddCommand("Fiche", "NO", {{"NOM", "Dupont"}, {"UTILISATEUR_SAISIE", "jean"}});
        },
        U + "ACTION=AddRecordAlpha!INFONAME%3DFiche&NOM=Dupont&UTILISATEUR_SAISIE=jean&" + D43);
    row("4.3 Update ignores state", V43,
        [](IFormatterFactory& f) { return f.createInfoSheetUpdateCommand("Fiche", "12", "NO", {{"NOM", "D"}}); },
        U + "ACTION=Update&IDFIELD=12&INFONAME=Fiche&NOM=D&" + D43);
    // The last argument is dropped in 4.3; the 4.1 row sends it as UPDATE_INFO=1 and uses the
    // action GetInfo.
    row("4.3 GetGeocodeInfo ignores flag", V43,
        [](IFormatterFactory& f) { return f.createInformationGeoCommand(3, "Modif", "1"); },
        U + "ACTION=GetGeocodeInfo!IDGEO%3D3!MODIFNAME%3DModif&XSL=null&" + D43);
    row("4.3 Geocode", V43,
        [](IFormatterFactory& f) { return f.createGeoUpdateCommand(3, "Modif", "0", {{"Couche_Pellar.NOM", "x"}}); },
        U + "ACTION=Geocode!IDGEO%3D3!MODIFNAME%3DModif!UPDATEINFO%3D0&Couche_Pellar.NOM=x&XSL=null&" + D43);
    row("4.3 InfoFieldFilter", V43,
        [](IFormatterFactory& f) { return f.createInformationFilterFieldContent("F", "CHAMP", "12"); },
        U + "ACTION=InfoFieldFilter!INFONAME%3DF!FIELDNAME%3DCHAMP!ALPHAJ%3D12&XSL=null&" + D43);
    // The USER part has -1 in place of the session id, which moves to progressClientID when no
    // client id is given. Of the default data only the port is sent, so the body does not change
    // between two calls.
    row("4.3 progress, session id", V43, [](IFormatterFactory& f) { return f.createGetProgressCommand(); },
        "USER=jean!-1&ACTION=Plugin!NAME%3DTramelis.action&PLUGIN_ACTION=GetProgress&progressClientID=S1&PORT=80");
    row("4.3 progress, client id", V43, [](IFormatterFactory& f) { return f.createGetProgressCommand("c9"); },
        "USER=jean!-1&ACTION=Plugin!NAME%3DTramelis.action&PLUGIN_ACTION=GetProgress&progressClientID=c9&PORT=80");

    // FORMAT=1 stands between the user and the action, and the body has no dummy.
    row("4.1 GetInfo", V41, [](IFormatterFactory& f) { return f.createInformationAlphaCommand("S", "5"); },
        U + "FORMAT=1&ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D600%40400!SELECT%3DS!ALPHAJ%3D5%40!CHAMPS1%3D!" + P
            + "!" + LOC + "&XSL=null&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 GetInfo info.xsl", V41, [](IFormatterFactory& f) { return f.createInformationAlphaHTMLCommand("S", "5"); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D600%40400!SELECT%3DS!ALPHAJ%3D5%40!CHAMPS1%3D!" + P + "!"
            + LOC + "&XSL=info.xsl&PORT=80");
    row("4.1 GetInfo short form", V41,
        [](IFormatterFactory& f) { return f.createInformationAlphaEmptyCommand("F", "9"); },
        U + "FORMAT=1&ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D600%40400!INFONAME%3DF!IDENT%3D9!" + LOC
            + "&XSL=null&PORT=80&RESPONSE_TYPE=xml");
    // The given style sheet is not used: the body says XSL=null, while 4.3 passes pres.xsl
    // through. The user's block is not sent either.
    row("4.1 GetInfoAddRecordForm", V41,
        [](IFormatterFactory& f) { return f.createInformationAlphaJoinEmptyCommand("J", "T", "42", "p.xsl"); },
        U + "FORMAT=1&ACTION=GetInfoAddRecordForm!EMPRISE%3DALL!INFONAME%3DT!JOINFIELD%3DJ!" + LOC
            + "&J=42&XSL=null&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 AddRecordAlpha", V41, [](IFormatterFactory& f) { return f.createInfoSheetAddCommand("Fiche"); },
        U + "ACTION=AddRecordAlpha!INFONAME%3DFiche!GIVE_STATE%3DYES!ADDRECORDINFO%3Dtrue!" + LOC + "&" + D41);
    row("4.1 Update", V41,
        [](IFormatterFactory& f) { return f.createInfoSheetUpdateCommand("Fiche", "12", "YES", {{"NOM", "D"}}); },
        U + "ACTION=Update&IDFIELD=12&INFONAME=Fiche&GIVE_STATE=YES&NOM=D&" + D41);
    row("4.1 GetGeocodeInfo", V41, [](IFormatterFactory& f) { return f.createInformationGeoCommand(3, "Modif", "1"); },
        U + "ACTION=GetInfo!IDGEO%3D3!COUCHE%3DModif!UPDATE_INFO%3D1!" + LOC + "&XSL=null&" + D41);
    // The caller's pairs come before the id, layer and update flag, all as separate fields; 4.3
    // keeps those three inside the action.
    row("4.1 Geocode", V41,
        [](IFormatterFactory& f) { return f.createGeoUpdateCommand(3, "Modif", "0", {{"K", "v"}}); },
        U + "ACTION=Geocode!" + LOC + "&K=v&IDGEO=3&COUCHE_NAME=Modif&UPDATEINFO=0&XSL=null&" + D41);
    // Gives no text and logs exactly one error. The text contains accents, so it is read with
    // fromUtf8 and this source has to stay in UTF-8.
    row("4.1 InfoFieldFilter", V41,
        [](IFormatterFactory& f) { return f.createInformationFilterFieldContent("F", "C", "1"); }, NONE,
        QString::fromUtf8("createInformationFilterFieldContent: Méthode createInformationFilterFieldContent "
                          "non implémentée en protocole 4.1"));
    // 4.1 names the user Anonymous instead of the session's user and calls another plugin, but
    // falls back to the session id in the same way.
    row("4.1 progress", V41, [](IFormatterFactory& f) { return f.createGetProgressCommand(); },
        "USER=Anonymous!-1&ACTION=Plugin!NAME%3DExtendedInfo.ExtendedInfo&actionPlugin=getProgress"
        "&progressClientID=S1&PORT=80");
}

// Selection, draw layers, administration and exports ----------------------------

void TestFormatterFactory::selectionAdministrationExports_data()
{
    addColumns();
    row("4.3 member management", V43,
        [](IFormatterFactory& f) { return f.createAuthentificationMemberManage("add", "m1"); }, NONE);
    row("4.3 ClearSelection", V43, [](IFormatterFactory& f) { return f.createClearSelectionCommand("E", "1@1"); },
        U + "ACTION=ClearSelection!EMPRISE%3DE!OUTPUTSIZE%3D1%401!CLEAR_DRAWING%3D1&XSL=null&" + D43);
    // With no layer given there is no ACTIVE_LAYER_NAME and no SELECTION, and both clear flags are
    // 1.
    row("4.3 SelectTool defaults", V43,
        [](IFormatterFactory& f) { return f.createSelectToolCommand("SH", "E", "1@1"); },
        U + "ACTION=SelectTool!SHAPES%3DSH!CLEAR_DRAWING%3D1!CLEAR_SELECTION%3D1!EMPRISE%3DE!SHOWLEGENDE%3D0"
            "!OUTPUTSIZE%3D1%401&XSL=null&" + D43);
    row("4.3 SelectTool selection", V43,
        [](IFormatterFactory& f) {
            f.setOptimizePerformances("yes");
            return f.createSelectToolCommand("SH", "E", "1@1", "Lay", true, false);
        },
        U + "ACTION=SelectTool!SHAPES%3DSH!ACTIVE_LAYER_NAME%3DLay!SELECTION%3D1!CLEAR_DRAWING%3D0"
            "!CLEAR_SELECTION%3D0!EMPRISE%3DE!SHOWLEGENDE%3D0!ANTIALIAS%3D0!COMPRESSION%3D0.5!OUTPUTSIZE%3D1%401"
            "&XSL=null&" + D43);
    row("4.3 draw layers", V43, [](IFormatterFactory& f) { return f.createManageDrawLayersCommand("list"); }, NONE);
    row("4.3 ManageAdminToken", V43, [](IFormatterFactory& f) { return f.createManageAdminTokenCommand("get"); },
        U + "ACTION=ManageAdminToken!" + LOC + "&manageAction=get&XSL=null&" + D43);
    // Model and orientation share one parameter joined by '@', A4PDF@portrait. In 4.1 they are
    // two, MODELNAME and PAPERORIENTATION.
    row("4.3 PDF map defaults", V43, [](IFormatterFactory& f) { return f.createExportPDFMapCommand("E", "1@1"); },
        U + "ACTION=BuildMap!EMPRISE%3DE!SHOWECHELLE%3D0!OUTPUTSIZE%3D1%401!EXPORTMODEL%3DA4PDF%40portrait"
            "!SHOWLEGENDE%3D1!TITLE%3D!" + P + "!FORMAT%3D1&XSL=exportpdf.xsl&" + D43);
    // With setNeverShowScale(true) SHOWECHELLE stays 0, yet the scale to preserve, 2500, is still
    // sent as PRESERVEECHELLE.
    row("4.3 PDF map, never show scale", V43,
        [](IFormatterFactory& f) {
            f.setNeverShowScale(true);
            return f.createExportPDFMapCommand("E", "1@1", QString("A3"), "landscape", "Mon plan", false, true, "2500");
        },
        U + "ACTION=BuildMap!EMPRISE%3DE!SHOWECHELLE%3D0!OUTPUTSIZE%3D1%401!PRESERVEECHELLE%3D2500"
            "!EXPORTMODEL%3DA3%40landscape!SHOWLEGENDE%3D0!TITLE%3DMon%20plan!" + P + "!FORMAT%3D1"
            "&XSL=exportpdf.xsl&" + D43);
    // The order of the closing fields matters here: port, location, then XSL last, without
    // response type or dummy.
    row("4.3 PDF sheet for the presentation plugin", V43,
        [](IFormatterFactory& f) { return f.createExportInfoPdfCommand("S", "7", "800@600", 1, false); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D800%40600!INFONAME%3DS!IDENT%3D7!USE_XSL%3D1!OFFICE%3DPDF"
            "!CHAMPS1%3D!" + P + "&PORT=80&LOCATION=" + L + "&XSL=infopdf.xsl");
    // Each pair becomes its own MULTIEXPORT parameter made of name, ids and a closing '@': ("A",
    // "1@2") gives A@1@2@.
    row("4.3 PDF multi", V43,
        [](IFormatterFactory& f) { return f.createExportPDFMultiCommand("1@1", {{"A", "1@2"}, {"B", "3"}}); },
        U + "ACTION=GetInfo!OUTPUTSIZE%3D1%401!MULTIEXPORT%3DA%401%402%40!MULTIEXPORT%3DB%403%40!SHOWLEGENDE%3D0"
            "!SHOWECHELLE%3D0!" + P + "!OFFICE%3DPDF&XSL=infopdfmulti.xsl&" + D43);
    // 4.3 asks for ODT without any XSL field; the 4.1 row asks for RTF with infortf.xsl.
    row("4.3 text document", V43, [](IFormatterFactory& f) { return f.createExportInfoRtfCommand("S", "5", "1@1"); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D1%401!SELECT%3DS!ALPHAJ%3D5%40!USE_XSL%3D0!OFFICE%3DODT"
            "!CHAMPS1%3D!" + P + "&" + D43);
    // The id list is joined with '@' and closed by one, so {"1", "2"} becomes 1@2@.
    row("4.3 spreadsheet", V43,
        [](IFormatterFactory& f) { return f.createExportInfoExcelCommand("S", {"1", "2"}); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OFFICE%3DXLS!OFFICEBUILDER%3D0!SELECT%3DS!ALPHAJ%3D1%402%40!CHAMPS1%3D!"
            + P + "&XSL=infoexcel.xsl&" + D43);
    row("4.3 spreadsheet, export field, selection", V43,
        [](IFormatterFactory& f) { return f.createExportInfoExcelCommand("S", {"1"}, "EX", true, true); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OFFICE%3DXLS!OFFICEBUILDER%3D1!SELECT%3DS!ALPHAJ%3D1%40!EXPORTFIELD%3DEX"
            "!USE_SELECTION%3D1!CHAMPS1%3D!" + P + "&XSL=infoexcel.xsl&" + D43);
    // The document model and logo are given but not sent in 4.3. The sheet form joins the ids
    // without a trailing '@', 1@2, unlike the search form above.
    row("4.3 word processor", V43,
        [](IFormatterFactory& f) {
            return f.createExportInfoWordCommand("F", {"1", "2"}, "1@1", "dot", "logo", false);
        },
        U + "ACTION=GetInfo!EMPRISE%3DALL!INFONAME%3DF!IDENT%3D1%402!OUTPUTSIZE%3D1%401!CHAMPS1%3D!OFFICE%3DDOC!"
            + P + "&XSL=infoword.xsl&" + D43);
    row("4.3 spreadsheet through XSL", V43,
        [](IFormatterFactory& f) { return f.createExportInfoExcelParsedCommand("S", "4", "1@1", "x.xsl"); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!SELECT%3DS!ALPHAJ%3D4%40!OUTPUTSIZE%3D1%401!OFFICE%3DXLS!USE_XSL%3D1!"
            + P + "&XSL=x.xsl&" + D43);
    row("4.3 DecodeBase64", V43, [](IFormatterFactory& f) { return f.createExportImageBase64("QUJD", "png"); },
        U + "ACTION=DecodeBase64!BASE64STRING%3DQUJD!OUTPUTFORMAT%3Dpng!" + LOC + "&" + D43);
    row("4.3 GetExportModelList", V43, [](IFormatterFactory& f) { return f.createGetExportModelsCommand(); },
        U + "ACTION=GetExportModelList&" + D43);
    // The caller's pairs come before ACTION in this body, and the empty scale argument leaves out
    // PRESERVEECHELLE.
    row("4.3 export-model map", V43,
        [](IFormatterFactory& f) { return f.createExportPDFModelMapCommand("E", "1@1", "default", "", {{"K", "v"}}); },
        U + "K=v&ACTION=BuildMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401!EXPORTMODEL%3Ddefault!FORMAT%3D1!" + P + "&" + D43);
    row("4.3 export-model map, preserved scale", V43,
        [](IFormatterFactory& f) { return f.createExportPDFModelMapCommand("E", "1@1", "m", "500"); },
        U + "ACTION=BuildMap!EMPRISE%3DE!OUTPUTSIZE%3D1%401!EXPORTMODEL%3Dm!PRESERVEECHELLE%3D500!FORMAT%3D1!" + P
            + "&" + D43);

    row("4.1 member management", V41,
        [](IFormatterFactory& f) { return f.createAuthentificationMemberManage("add", "m1", "cn=x", {{"K", "v"}}); },
        U + "ACTION=ManageAuthenticationMember!" + LOC + "&actionManage=add&id=m1&dn=cn%3Dx&K=v&" + D41);
    // An empty id is left out altogether rather than sent blank, and so are the dn and the pairs
    // that were not given.
    row("4.1 member management, no id", V41,
        [](IFormatterFactory& f) { return f.createAuthentificationMemberManage("del", ""); },
        U + "ACTION=ManageAuthenticationMember!" + LOC + "&actionManage=del&" + D41);
    row("4.1 ClearSelection", V41, [](IFormatterFactory& f) { return f.createClearSelectionCommand("E", "1@1"); },
        U + "ACTION=ClearSelection!EMPRISE%3DE!OUTPUTSIZE%3D1%401!SHOWLEGENDE%3D0!" + LOC + "&XSL=null&" + D41);
    row("4.1 SelectTool", V41,
        [](IFormatterFactory& f) { return f.createSelectToolCommand("SH", "E", "1@1", "Lay", true, true); },
        U + "ACTION=SelectTool!SHAPES%3DSH!NOSELECTION!ACTIVE_LAYER_NAME%3DLay!SELECTION%3D1!CLEAR_SELECTION%3D1"
            "!EMPRISE%3DE!OUTPUTSIZE%3D1%401!SHOWLEGENDE%3D0!" + LOC + "&XSL=null&" + D41);
    // The empty third argument produces no field, so shared follows layerName directly.
    row("4.1 ManageLayerSelection", V41,
        [](IFormatterFactory& f) { return f.createManageDrawLayersCommand("list", "Calque", "", "1"); },
        U + "ACTION=ManageLayerSelection!" + LOC + "&manageAction=list&layerName=Calque&shared=1&" + D41);
    row("4.1 ManageAdminToken", V41, [](IFormatterFactory& f) { return f.createManageAdminTokenCommand("get"); },
        U + "ACTION=ManageAdminToken!" + LOC + "&manageAction=get&XSL=null&" + D41);
    row("4.1 PDF map defaults", V41, [](IFormatterFactory& f) { return f.createExportPDFMapCommand("E", "1@1"); },
        U + "XSL=exportpdf.xsl&FORMAT=1&ACTION=BuildMap!EMPRISE%3DE!SHOWECHELLE%3D1!OUTPUTSIZE%3D1%401"
            "!MODELNAME%3DA4!PAPERORIENTATION%3Dportrait!SHOWLEGENDE%3D1!TITLE%3D!" + P + "!" + LOC
            + "&PORT=80&RESPONSE_TYPE=xml");
    // In 4.1 the ids choose the style sheet: "7@8" contains several and takes infopdfmulti.xsl,
    // while the single "7" in the next row takes infopdf.xsl.
    row("4.1 PDF sheet, several ids", V41,
        [](IFormatterFactory& f) { return f.createExportInfoPdfCommand("S", "7@8", "1@1", 1, false); },
        U + "XSL=infopdfmulti.xsl&FORMAT=1&ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D1%401!INFONAME%3DS"
            "!IDENT%3D7%408!USE_XSL%3D1!OFFICE%3DPDF!CHAMPS1%3D!" + P + "!" + LOC + "&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 PDF sheet, one id", V41,
        [](IFormatterFactory& f) { return f.createExportInfoPdfCommand("S", "7", "1@1"); },
        U + "XSL=infopdf.xsl&FORMAT=1&ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D1%401!SELECT%3DS!ALPHAJ%3D7%40"
            "!USE_XSL%3D0!OFFICE%3DPDF!CHAMPS1%3D!" + P + "!" + LOC + "&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 PDF multi", V41, [](IFormatterFactory& f) { return f.createExportPDFMultiCommand("1@1", {{"A", "1"}}); },
        U + "XSL=infopdfmulti.xsl&FORMAT=1&ACTION=GetInfo!OUTPUTSIZE%3D1%401!MULTIEXPORT%3DA%401%40!SHOWLEGENDE%3D0"
            "!SHOWECHELLE%3D0!" + P + "!" + LOC + "&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 text document", V41, [](IFormatterFactory& f) { return f.createExportInfoRtfCommand("S", "5", "1@1"); },
        U + "XSL=infortf.xsl&FORMAT=1&ACTION=GetInfo!EMPRISE%3DALL!OUTPUTSIZE%3D1%401!SELECT%3DS!ALPHAJ%3D5%40"
            "!USE_XSL%3D0!OFFICE%3DRTF!CHAMPS1%3D!" + P + "!" + LOC + "&PORT=80&RESPONSE_TYPE=xml");
    row("4.1 spreadsheet", V41,
        [](IFormatterFactory& f) { return f.createExportInfoExcelCommand("S", {"1", "2"}); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!OFFICE%3DEXCEL!OFFICEBUILDER%3D0!SELECT%3DS!ALPHAJ%3D1%402%40!CHAMPS1%3D!"
            + P + "!" + LOC + "&XSL=infoexcel.xsl&" + D41);
    // Same arguments as the 4.3 row, but here the model and logo are sent, as DOTMODEL and LOGO,
    // and OFFICE is 1 instead of DOC.
    row("4.1 word processor", V41,
        [](IFormatterFactory& f) {
            return f.createExportInfoWordCommand("F", {"1", "2"}, "1@1", "dot", "logo", false);
        },
        U + "ACTION=GetInfo!EMPRISE%3DALL!INFONAME%3DF!IDENT%3D1%402!OUTPUTSIZE%3D1%401!DOTMODEL%3Ddot!LOGO%3Dlogo"
            "!CHAMPS1%3D!OFFICE%3D1!" + P + "!" + LOC + "&XSL=infoword.xsl&" + D41);
    row("4.1 spreadsheet through XSL", V41,
        [](IFormatterFactory& f) { return f.createExportInfoExcelParsedCommand("S", "4", "1@1", "x.xsl"); },
        U + "ACTION=GetInfo!EMPRISE%3DALL!SELECT%3DS!ALPHAJ%3D4%40!OUTPUTSIZE%3D1%401!OFFICE%3DEXCEL!USE_XSL%3D1!"
            + P + "!" + LOC + "&XSL=x.xsl&" + D41);
    row("4.1 DecodeBase64", V41, [](IFormatterFactory& f) { return f.createExportImageBase64("QUJD", "png"); }, NONE,
        QString::fromUtf8("createExportImageBase64: Méthode createExportImageBase64 non implémentée en protocole 4.1"));
    // The logged name is createGetExportModels, without the Command ending of the method called,
    // so the expected text must keep that shorter form.
    row("4.1 GetExportModelList", V41, [](IFormatterFactory& f) { return f.createGetExportModelsCommand(); }, NONE,
        QString::fromUtf8("createGetExportModels: Méthode createGetExportModels non implémentée en protocole 4.1"));
    row("4.1 export-model map", V41,
        [](IFormatterFactory& f) { return f.createExportPDFModelMapCommand("E", "1@1"); }, NONE,
        QString::fromUtf8("createExportPDFModelMapCommand: Méthode createExportPDFModelMapCommand "
                          "non implémentée en protocole 4.1"));
}

// Generates a main() based on QCoreApplication, so the test runs without a display. The moc output
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestFormatterFactory)
#include "tst_FormatterFactory.moc"
