/*
 * Runs the database variant of the multimedia plugin against the fixture's host and server,
 * feeding it hand-built XML answers. The parameters come first: their param_db entries tie an info
 * name to a reference field and a folder. A sheet passed to getMultimediaID then selects an entry,
 * which gives both the key and the upload directory. The later tests cover uploadInDB, which sends
 * a registration command, and the handling of its answer, which opens the new record.
 */
#include "plugins/multimedia/MultimediaBrowserDBPlugin.h"
// The viewer's header uses the controller's type.
#include "plugins/multimedia/MBController.h"
#include "plugins/multimedia/MultimediaPopUp.h"
#include "plugins/multimedia/MultimediaSender.h"

#include "infosheet/sheet/FicheInfoEvent.h"

#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginManager.h"
#include "protocol/net/RequestManager.h"
#include "storage/sql/ConnectionPool.h"

#include "../infosheet/RecordingFicheInfoManager.h"
#include "../layers/TestSession.h"
#include "FakeCommandAnswers.h"
#include "FakeMultimediaPlugin.h"
#include "FakeServer.h"
#include "PluginHostFixture.h"

#include <QtTest>

namespace {

// Parameters with the given param_db elements.
XmlAnswer parameters(const QString& entries)
{
    return XmlAnswer::parseText(QStringLiteral("<RESPONSE><status code=\"0\"/><parameters id=\"infoNames\" "
                                               "value=\"Bancs\"/><parameters id=\"diskPath\" value=\"D:\\mm\\\"/>")
                                + entries + QStringLiteral("</RESPONSE>"));
}

// The three texts go into the attributes unescaped, so callers must pass XML-safe ones. The
// reference field is fixed to NUM, which the sheets below either use or deliberately miss.
QString entry(const QString& infoName, const QString& localPath, const QString& metaInfoName = QStringLiteral("PhotosBancs"))
{
    return QStringLiteral("<group><param_db infoName=\"%1\" fieldRef=\"NUM\" localPath=\"%2\" "
                          "localPathRoot=\"E:\\data\\\" metaInfoName=\"%3\"/></group>")
        .arg(infoName, localPath, metaInfoName);
}

// A sheet answer whose field NUM holds `value`, typed by `fieldType` when given.
XmlAnswer sheet(const QString& layer, const QString& field, const QString& value, const QString& fieldType)
{
    // The leading space separates the attribute from the tag name: "int" gives <VAL
    // fieldType="int">, an empty type a plain <VAL>.
    const QString type = fieldType.isEmpty() ? QString() : QStringLiteral(" fieldType=\"%1\"").arg(fieldType);
    // AUTRE stands before the tested field, so code that simply took the first value would return
    // "x" and match no expected key.
    return XmlAnswer::parseText(
        QStringLiteral("<INFOSHEET><COUCHE><NAME>%1</NAME></COUCHE><INFO>"
                       "<VALEUR_INFO><NAME>AUTRE</NAME><COL_VALEUR><VAL>x</VAL></COL_VALEUR></VALEUR_INFO>"
                       "<VALEUR_INFO><NAME>%2</NAME><COL_VALEUR><VAL%3>%4</VAL></COL_VALEUR></VALEUR_INFO>"
                       "</INFO></INFOSHEET>")
            .arg(layer, field, type, value.toHtmlEscaped()));
}

} // namespace

// The database variant: its key from the reference field, its upload
// directory and the registration of an upload as a new metadata record.
class tst_MultimediaBrowserDBPlugin : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init and cleanup around each data row as well, so no row sees an entry selected
    // by the one before.
    void init();
    void cleanup();

    void referenceFieldGivesTheKey_data();
    void referenceFieldGivesTheKey();
    void onlineUploadDirectoryIsTheEntrysFolder();
    void registrationNamesTheFirstEntryOfTheFolder();
    void folderWithoutEntryIsNotRegistered();
    void acceptedRegistrationOpensTheNewRecordForEditing_data();
    void acceptedRegistrationOpensTheNewRecordForEditing();

private:
    PluginHostFixture m_fixture;
    std::unique_ptr<MultimediaBrowserDBPlugin> m_plugin;
};

void tst_MultimediaBrowserDBPlugin::init()
{
    m_fixture.setUp();
    m_plugin = std::make_unique<MultimediaBrowserDBPlugin>();
    // The plugin gets a raw pointer to the host, so the fixture has to be set up first.
    m_plugin->setManager(m_fixture.host.get());
}

void tst_MultimediaBrowserDBPlugin::cleanup()
{
    // The plugin is destroyed before the fixture that owns its host is torn down.
    m_plugin.reset();
    m_fixture.tearDown();
}

void tst_MultimediaBrowserDBPlugin::referenceFieldGivesTheKey_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fieldType");
    QTest::addColumn<QString>("key");
    // With type int only the digits survive: "N° 7" gives 7.
    QTest::newRow("int keeps the digits") << "Bancs" << "NUM" << "N° 7" << "int" << "7";
    // The hyphen is dropped too, so the key is 12 and not -12.
    QTest::newRow("int from a code") << "Bancs" << "NUM" << "B-12" << "int" << "12";
    // Without a type the text keeps its letters and space, and just the accent goes.
    QTest::newRow("text is only cleaned") << "Bancs" << "NUM" << "Allée 3" << "" << "Allee 3";
    // The field name must match as a whole: NUMERO does not count as NUM, and the key stays empty.
    QTest::newRow("no reference field") << "Bancs" << "NUMERO" << "7" << "" << "";
    // The sheet names no layer here, so the entry is found through the info name of the search
    // result, Bancs.
    QTest::newRow("no layer name: the result's sheet") << "" << "NUM" << "9" << "int" << "9";
    // The search result still says Bancs, yet no key comes out: a layer name in the sheet takes
    // precedence over the result's.
    QTest::newRow("sheet without entry") << "Arbres" << "NUM" << "9" << "" << "";
}

void tst_MultimediaBrowserDBPlugin::referenceFieldGivesTheKey()
{
    QFETCH(QString, layer);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, fieldType);
    QFETCH(QString, key);
    QVERIFY(MultimediaPopUp::CAN_OPEN_MULTIMEDIA_INFO);
    RequestManager::IS_ONLINE = false;
    m_plugin->getMultimediaParameterHandler(parameters(entry("Bancs", "photos\\")));
    auto srm = std::make_shared<SearchResultModel>();
    srm->setInfoName(QStringLiteral("Bancs"));
    QCOMPARE(m_plugin->getMultimediaID(srm, sheet(layer, field, value, fieldType).root()), key);
    // An entry counts as selected even if its field is absent from the sheet: the NUMERO row has
    // an empty key but still a latest entry.
    QCOMPARE(m_plugin->latestParamDB().has_value(), layer != QLatin1String("Arbres"));
}

void tst_MultimediaBrowserDBPlugin::onlineUploadDirectoryIsTheEntrysFolder()
{
    RequestManager::IS_ONLINE = false;
    m_plugin->getMultimediaParameterHandler(parameters(entry("Bancs", "photos\\")));
    // No directory is known until a sheet has selected an entry, even though the parameters are
    // already loaded.
    QVERIFY(m_plugin->getUploadDir().isNull());
    // A null search result is accepted here because the sheet itself names its layer.
    m_plugin->getMultimediaID(nullptr, sheet("Bancs", "NUM", "B-12", "int").root());
    QCOMPARE(m_plugin->getUploadDir(), QStringLiteral("E:\\data\\photos\\"));
}

void tst_MultimediaBrowserDBPlugin::registrationNamesTheFirstEntryOfTheFolder()
{
    // Bancs and Lampadaires share the folder photos\, so the folder alone is ambiguous and the
    // order of the entries decides.
    m_plugin->getMultimediaParameterHandler(
        parameters(entry("Bancs", "photos\\") + entry("Lampadaires", "photos\\") + entry("Arbres", "arbres\\")));
    MultimediaSender sender(QString(), QByteArray(), [] {});
    sender.filesName = QStringLiteral("_1700000000000");
    sender.extension = QStringLiteral("jpg");
    // The folder is given without its final backslash, must still match the entry's photos\, and
    // is sent in the entry's form.
    sender.imgUrl = QStringLiteral("photos");
    // Forgetting earlier requests makes the wait and last() below concern the registration alone.
    m_fixture.server->clearRequests();
    QVERIFY(m_plugin->uploadInDB(sender, {}, std::nullopt, QStringLiteral("12")));
    QVERIFY(m_fixture.server->waitForRequests(1));
    const FakeRequest sent = m_fixture.server->commands(QStringLiteral("Plugin")).last();
    QCOMPARE(FakeCommandAnswers::actionItems(sent).value("NAME"), MultimediaBrowserDBPlugin::EXTENSION_ACTION);
    QStringList names;
    for (const FakeRequest::Pair& pair : sent.pairs)
        names << pair.first;
    // Looking values up by name would not reveal their order, so the names from PLUGIN_ACTION
    // onwards are compared as a sequence.
    const QStringList fields{"PLUGIN_ACTION", "infoName", "refValue", "filesName", "imgUrl"};
    QCOMPARE(names.mid(names.indexOf("PLUGIN_ACTION"), fields.size()), fields);
    QCOMPARE(sent.value("PLUGIN_ACTION"), QStringLiteral("DBUpload"));
    QCOMPARE(sent.value("infoName"), QStringLiteral("Bancs"));
    QCOMPARE(sent.value("refValue"), QStringLiteral("12"));
    // The sent name joins filesName and extension with a dot.
    QCOMPARE(sent.value("filesName"), QStringLiteral("_1700000000000.jpg"));
    QCOMPARE(sent.value("imgUrl"), QStringLiteral("photos\\"));
}

void tst_MultimediaBrowserDBPlugin::folderWithoutEntryIsNotRegistered()
{
    m_plugin->getMultimediaParameterHandler(parameters(entry("Bancs", "photos\\")));
    MultimediaSender sender(QString(), QByteArray(), [] {});
    sender.imgUrl = QStringLiteral("ailleurs");
    m_fixture.server->clearRequests();
    QVERIFY(!m_plugin->uploadInDB(sender, {}));
    // A request would arrive asynchronously, so a wrongly sent one gets 50 ms to show up before
    // the list is checked.
    QTest::qWait(50);
    QVERIFY(m_fixture.server->commands(QStringLiteral("Plugin")).isEmpty());
}

void tst_MultimediaBrowserDBPlugin::acceptedRegistrationOpensTheNewRecordForEditing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opened");
    // Two elements are returned, but one sheet is expected to open, for the first id, 41.
    QTest::newRow("accepted") << "<RESPONSE><status code=\"0\"/><elements infoName=\"PhotosBancs\"><element id=\"41\"/>"
                                 "<element id=\"42\"/></elements></RESPONSE>"
                              << true;
    // The element is present here as well, so it is the status of 1 that must prevent the opening.
    QTest::newRow("refused") << "<RESPONSE><status code=\"1\"/><elements infoName=\"PhotosBancs\"><element id=\"41\"/>"
                                "</elements></RESPONSE>"
                             << false;
}

void tst_MultimediaBrowserDBPlugin::acceptedRegistrationOpensTheNewRecordForEditing()
{
    QFETCH(QString, answer);
    QFETCH(bool, opened);
    QList<std::shared_ptr<FicheInfoEvent>> opens;
    m_fixture.sheets->addEventListener(FicheInfoEvent::OPEN_INFO, [&](Event& event) {
        // The event is passed by reference and may end with the dispatch, so a clone is kept.
        // release() hands its ownership to the shared pointer, and the cast relies on the listener
        // being registered for OPEN_INFO alone.
        opens << std::shared_ptr<FicheInfoEvent>(static_cast<FicheInfoEvent*>(event.clone().release()));
    });
    m_plugin->onMultimediaDBUpload(XmlAnswer::parseText(answer));
    // QCOMPARE leaves the function on a mismatch, so opens[0] below is reached only when exactly
    // one event was recorded.
    QCOMPARE(opens.size(), opened ? 1 : 0);
    if (!opened)
        return;
    QCOMPARE(opens[0]->srm()->champGeo(), QStringLiteral("41"));
    // The info name comes from the elements node of the answer; no parameters were loaded in this
    // test.
    QCOMPARE(opens[0]->srm()->infoName(), QStringLiteral("PhotosBancs"));
    QVERIFY(opens[0]->isEdition());
    QVERIFY(!opens[0]->view());
}

// The Q_OBJECT class lives in this .cpp, so its moc output has to be included after the class.
QTEST_MAIN(tst_MultimediaBrowserDBPlugin)
#include "tst_MultimediaBrowserDBPlugin.moc"
