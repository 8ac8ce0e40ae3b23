/*
 * Covers how the presented-information plugin starts, which sheets it takes over, and which
 * requests it sends for them. The server's answer to the parameter request supplies its lists of
 * presented sheets and PDF exports. Tests then dispatch sheet events to a recording manager, whose
 * own counters stay at 0 when the plugin took the event and rise to 1 when it was left alone. PDF
 * links are caught by a URL handler that stands in for the browser. An answer that differs from
 * the default must be set before load(), since the entries are read at the start.
 */
#include "plugins/PresentedInfoPlugin.h"

#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/UIFicheInfoJoinParameters.h"

#include "app/ports/IFicheInfoManager.h"
#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginManager.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "storage/sql/ConnectionPool.h"

#include "../infosheet/RecordingFicheInfoManager.h"
#include "../infosheet/SheetBodyDouble.h"
#include "../layers/TestSession.h"
#include "../mapcore/LogCapture.h"
#include "FakeCommandAnswers.h"
#include "FakePresentedInfo.h"
#include "FakeServer.h"
#include "PluginHostFixture.h"

#include <QDesktopServices>
#include <QtTest>

namespace {

// Builds the search result that a sheet event carries. A null nameRech leaves the search name
// unset, so that the sheet can be found only by its infoName.
SearchResultModelPtr result(const QString& nameRech, const QString& infoName, const QString& champGeo)
{
    auto srm = std::make_shared<SearchResultModel>();
    // Tests for null and not for empty: an empty but non-null name would still be set.
    if (!nameRech.isNull())
        srm->setNameRech(nameRech);
    srm->setInfoName(infoName);
    srm->setChampGeo(champGeo);
    return srm;
}

// Wraps entries in a successful answer, with status 0 and the searches_return element around them.
// An empty argument gives a valid answer with no entry.
QByteArray parameters(const QByteArray& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE><status code=\"0\"/><searches_return>" + entries
           + "</searches_return></RESPONSE>";
}

} // namespace

class tst_PresentedInfoPlugin : public QObject {
    Q_OBJECT
public slots:
    // The browser, as the tests see it.
    void openUrl(const QUrl& url) { opened << url; }

private slots:
    void init();
    void cleanup();

    void startAsksOnceForParametersAndReadsThemOnce();
    void startWithoutNetworkTakesOverNothing();
    void failedParametersStillEndTheStart_data();
    void failedParametersStillEndTheStart();
    void sheetMatching_data();
    void sheetMatching();
    void presentedSheetLoadsWithItsXsl_data();
    void presentedSheetLoadsWithItsXsl();
    void presentedSheetOfflineLoadsAsUsual();
    void openedFromAnotherSheetKeepsItsOpener();
    void emptyFormOfAJoinKeepsTheJoin();
    void pdfExport_data();
    void pdfExport();
    void hostileXslNameStaysOneFormValue();

private:
    // Loads the plugin through the host and waits for the end of its start.
    bool load();
    // Null when the host has no such plugin or holds one of another type.
    PresentedInfoPlugin* plugin() const
    {
        return qobject_cast<PresentedInfoPlugin*>(m_fixture.host->PRESENTED_INFO_PLUGIN_INSTANCE());
    }

    PluginHostFixture m_fixture;
    QList<QUrl> opened;
    // Counts finished loads. load() compares it with its earlier value, so a second load in the
    // same test is not mistaken for the first.
    int m_reports = 0;
};

void tst_PresentedInfoPlugin::init()
{
    m_fixture.setUp();
    // As the server's list of extensions names it at login.
    m_fixture.host->setMustPreloadPluginNames(QStringList{PresentedInfoPlugin::PLUGIN_NAME});
    // The host must know the kind before load() passes it a configuration that names the plugin.
    m_fixture.host->registerKind(PluginManagerBase::PRESENTED_INFO, PresentedInfoPlugin::kind());
    m_reports = 0;
    // One test object serves all the tests and data rows, so links left from an earlier row would
    // end the wait in pdfExport() at once.
    opened.clear();
    // Qt calls the named slot for these schemes in place of the system's browser. That is why
    // openUrl() has to be a slot and keep its name.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), this, "openUrl");
}

// The URL handlers are global to the process and point to this object, so they are removed here
// and set again by init().
void tst_PresentedInfoPlugin::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
    m_fixture.tearDown();
}

// The first call goes through the configuration, as at a first login. When the plugin already
// exists, it is loaded by name instead, and the callback of that call does the counting. Either
// way the result is false if no report comes within 5 seconds.
bool tst_PresentedInfoPlugin::load()
{
    const int before = m_reports;
    if (!m_fixture.host->PRESENTED_INFO_PLUGIN_INSTANCE()) {
        pugi::xml_document config;
        config.load_string("<PLUGINS><plugin name=\"PresentedInfo\" path=\"\"/></PLUGINS>");
        m_fixture.host->addEventListener(PluginEvent::PRELOAD_FINISHED, [this](Event&) { ++m_reports; });
        m_fixture.host->loadPluginConfig(config.child("PLUGINS"));
    } else {
        m_fixture.host->loadPluginByName(PresentedInfoPlugin::PLUGIN_NAME, [this](Plugin*, PluginEvent*) { ++m_reports; });
    }
    return QTest::qWaitFor([&] { return m_reports > before; }, 5000);
}

void tst_PresentedInfoPlugin::startAsksOnceForParametersAndReadsThemOnce()
{
    QVERIFY(load());
    const QList<FakeRequest> asked = m_fixture.server->commands(QStringLiteral("Plugin"));
    QCOMPARE(asked.size(), 1);
    // The extension's name travels among the items packed into the action, while getParameters is
    // a form value of its own.
    QCOMPARE(FakeCommandAnswers::actionItems(asked[0]).value("NAME"), PresentedInfoPlugin::EXTENSION_ACTION);
    QCOMPARE(asked[0].value("actionPlugin"), QStringLiteral("getParameters"));
    QVERIFY(plugin()->isInitialised());
    QCOMPARE(plugin()->customInfos().size(), 1);
    QCOMPARE(plugin()->customInfos()[0].xsl, FakePresentedInfo::XSL);
    QCOMPARE(plugin()->pdfInfos().size(), 1);
    QCOMPARE(plugin()->pdfInfos()[0].pdfMapSize, FakePresentedInfo::PDF_MAP_SIZE);

    // A later login asks again, only to end its start: nothing is read twice.
    QVERIFY(load());
    // The requests were not cleared in between, so 2 is the total: one for each load. The lists
    // keep one entry each, where a second reading would have made it two.
    QCOMPARE(m_fixture.server->commands(QStringLiteral("Plugin")).size(), 2);
    QCOMPARE(plugin()->customInfos().size(), 1);
    QCOMPARE(plugin()->pdfInfos().size(), 1);
}

// A start without network ends normally but leaves the plugin uninitialised. Coming back online
// does not change that, so the sheet event goes to the manager's own loading.
void tst_PresentedInfoPlugin::startWithoutNetworkTakesOverNothing()
{
    RequestManager::IS_ONLINE = false;
    QVERIFY(load());
    QVERIFY(m_fixture.server->commands(QStringLiteral("Plugin")).isEmpty());
    QVERIFY(!plugin()->isInitialised());

    RequestManager::IS_ONLINE = true;
    FicheInfoEvent getData(FicheInfoEvent::GET_DATA, result(FakePresentedInfo::SHEET, FakePresentedInfo::SHEET, "12"));
    m_fixture.sheets->dispatchEvent(getData);
    QCOMPARE(m_fixture.sheets->ownGetData, 1);
}

// Each row pairs an answer with the log entry and the state it must lead to. A refusal of rights
// is a warning, and a missing status counts as an error just like status 3. An answer with status
// 0 but no entries is different: it is logged as a warning, yet the plugin counts as initialised.
void tst_PresentedInfoPlugin::failedParametersStillEndTheStart_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("logLevel");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("initialised");

    QTest::newRow("no right") << QByteArray("<WARNING>Accès refusé</WARNING>") << "WARN"
                              << PresentedInfoPlugin::NO_RIGHT_LOG << false;
    QTest::newRow("failure status") << QByteArray("<RESPONSE><status code=\"3\"/></RESPONSE>") << "ERROR"
                                    << PresentedInfoPlugin::PARAMETERS_ERROR << false;
    QTest::newRow("no status") << QByteArray("<RESPONSE><searches_return/></RESPONSE>") << "ERROR"
                               << PresentedInfoPlugin::PARAMETERS_ERROR << false;
    QTest::newRow("no entries") << QByteArray("<RESPONSE><status code=\"0\"/></RESPONSE>") << "WARN"
                                << PresentedInfoPlugin::NO_SEARCHES_RETURN_LOG << true;
}

void tst_PresentedInfoPlugin::failedParametersStillEndTheStart()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, logLevel);
    QFETCH(QString, logged);
    QFETCH(bool, initialised);

    m_fixture.server->setAnswer(QStringLiteral("Plugin"), answer);
    // Has to exist before load(), because the messages are written while the parameters are read.
    LogCapture log;
    QVERIFY(load());
    QVERIFY2(log.has(logLevel, logged), qPrintable(log.lines.join('\n')));
    QCOMPARE(plugin()->isInitialised(), initialised);
    // Holds for every row, including the initialised one, whose answer had no entries to read.
    QVERIFY(plugin()->customInfos().isEmpty());
}

void tst_PresentedInfoPlugin::sheetMatching_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("presented");
    QTest::addColumn<QString>("xsl");

    // Both entries match "Ecoles". The first one decides although its infoName is empty, so the
    // sheet is not presented, while its a.xsl is still the name returned. The second entry with
    // b.xsl is never reached.
    const QByteArray blockedFirst = "<search searchName=\"Ecoles\" infoName=\"\" xsl=\"a.xsl\"/>"
                                    "<search searchName=\"Ecoles\" infoName=\"Ecoles\" xsl=\"b.xsl\"/>";
    QTest::newRow("first match with empty sheet name decides") << blockedFirst << "Ecoles" << false << "a.xsl";
    // One entry with two different names, so the rows below show that either of them finds it. The
    // comparison is exact: "ficheecole" does not match "FicheEcole".
    const QByteArray named = "<search searchName=\"RechEcoles\" infoName=\"FicheEcole\" xsl=\"e.xsl\"/>";
    QTest::newRow("by search name") << named << "RechEcoles" << true << "e.xsl";
    QTest::newRow("by sheet name") << named << "FicheEcole" << true << "e.xsl";
    QTest::newRow("no entry") << named << "Parcelles" << false << QString();
    QTest::newRow("case counts") << named << "ficheecole" << false << QString();
}

void tst_PresentedInfoPlugin::sheetMatching()
{
    QFETCH(QByteArray, entries);
    QFETCH(QString, sheet);
    QFETCH(bool, presented);
    QFETCH(QString, xsl);

    m_fixture.server->setAnswer(QStringLiteral("Plugin"), parameters(entries));
    QVERIFY(load());
    QCOMPARE(plugin()->isInfoCustom(sheet), presented);
    QCOMPARE(plugin()->getXSLBySearchName(sheet), xsl);
    // The answers here contain only search entries. PDF export depends on searchPDFFS entries, so
    // no sheet may count as exportable.
    QVERIFY(!plugin()->isInfoCustomPDFFS(sheet));
}

// The rows differ in how the sheet is named in the request: under SELECT when a search name is
// set, and under INFONAME when there is only the sheet name.
void tst_PresentedInfoPlugin::presentedSheetLoadsWithItsXsl_data()
{
    QTest::addColumn<QString>("nameRech");
    QTest::addColumn<bool>("edition");
    QTest::addColumn<QString>("sheetKey");

    QTest::newRow("from a search") << FakePresentedInfo::SHEET << false << "SELECT";
    QTest::newRow("by its sheet name, for editing") << QString() << true << "INFONAME";
}

void tst_PresentedInfoPlugin::presentedSheetLoadsWithItsXsl()
{
    QFETCH(QString, nameRech);
    QFETCH(bool, edition);
    QFETCH(QString, sheetKey);

    QVERIFY(load());
    m_fixture.server->clearRequests();
    FicheInfoEvent getData(FicheInfoEvent::GET_DATA, result(nameRech, FakePresentedInfo::SHEET, "12"), nullptr,
                           edition);
    m_fixture.sheets->dispatchEvent(getData);
    // Checked straight after the dispatch: the plugin has to claim the event while it is being
    // handled, before any answer from the server.
    QCOMPARE(m_fixture.sheets->ownGetData, 0);
    QVERIFY(QTest::qWaitFor([&] { return !m_fixture.sheets->answers.isEmpty(); }, 5000));

    const QList<FakeRequest> sent = m_fixture.server->commands(QStringLiteral("GetInfo"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].value("XSL"), FakePresentedInfo::XSL);
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(sent[0]);
    QCOMPARE(items.value("OUTPUTSIZE"), QStringLiteral("0@0"));
    QCOMPARE(items.value(sheetKey), FakePresentedInfo::SHEET);
    // MAJ must be there when editing was asked for, and absent otherwise.
    QCOMPARE(items.contains("MAJ"), edition);
    QVERIFY(m_fixture.sheets->answers[0].isXml());
    QVERIFY(!m_fixture.sheets->forAdding[0]);
}

void tst_PresentedInfoPlugin::presentedSheetOfflineLoadsAsUsual()
{
    QVERIFY(load());
    m_fixture.server->clearRequests();
    // Switched only after load(), so the plugin is initialised and knows the sheet. What sends the
    // event back to the usual loading is therefore the offline mode alone.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    FicheInfoEvent getData(FicheInfoEvent::GET_DATA, result(FakePresentedInfo::SHEET, FakePresentedInfo::SHEET, "12"));
    m_fixture.sheets->dispatchEvent(getData);
    QCOMPARE(m_fixture.sheets->ownGetData, 1);
    // The absence of a request can only be shown after giving the event loop some time in which a
    // late one would arrive.
    QTest::qWait(50);
    QVERIFY(m_fixture.server->commands(QStringLiteral("GetInfo")).isEmpty());
}

// The event has no join of its own, but the body it belongs to was opened from another sheet. The
// answer must then come with a join that holds only that opener, with its join field left empty.
void tst_PresentedInfoPlugin::openedFromAnotherSheetKeepsItsOpener()
{
    QVERIFY(load());
    SheetBodyDouble opener;
    SheetBodyDouble body;
    body.manager = opener.manager = m_fixture.sheets.get();
    // Two openers are in play here: the sheet that opened this body, and the body itself, which
    // the join names further down. The final check tells which one was kept.
    body.openedFrom = &opener;
    FicheInfoEvent getData(FicheInfoEvent::GET_DATA, result(FakePresentedInfo::SHEET, FakePresentedInfo::SHEET, "12"),
                           &body);
    m_fixture.sheets->dispatchEvent(getData);
    QVERIFY(QTest::qWaitFor([&] { return !m_fixture.sheets->answers.isEmpty(); }, 5000));
    QVERIFY(m_fixture.sheets->joins[0]);
    QCOMPARE(m_fixture.sheets->joins[0]->opener(), &opener);
    QCOMPARE(m_fixture.sheets->joins[0]->joinfield, QStringLiteral(""));
}

// The add button of a joined sheet that was itself opened from another: the
// request's join names the empty form, and must survive the opener's.
void tst_PresentedInfoPlugin::emptyFormOfAJoinKeepsTheJoin()
{
    QVERIFY(load());
    m_fixture.server->clearRequests();
    SheetBodyDouble opener;
    SheetBodyDouble body;
    body.manager = opener.manager = m_fixture.sheets.get();
    body.openedFrom = &opener;
    auto join = std::make_shared<UIFicheInfoJoinParameters>();
    join->joinfield = QStringLiteral("ID_ECOLE");
    join->joininfosheet = QStringLiteral("Interventions");
    join->joinvalue = QStringLiteral("12");
    join->setOpener(&body);
    // No key value, editing switched on and a join given: together these ask for the empty form of
    // a new record instead of an existing sheet.
    FicheInfoEvent getData(FicheInfoEvent::GET_DATA, result(QString(), FakePresentedInfo::SHEET, ""), &body, true,
                           join);
    m_fixture.sheets->dispatchEvent(getData);
    QVERIFY(QTest::qWaitFor([&] { return !m_fixture.sheets->answers.isEmpty(); }, 5000));

    const QList<FakeRequest> sent = m_fixture.server->commands(QStringLiteral("GetInfoAddRecordForm"));
    QCOMPARE(sent.size(), 1);
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(sent[0]);
    // The form is that of the joined sheet, "Interventions", and not the sheet named in the search
    // result.
    QCOMPARE(items.value("INFONAME"), QStringLiteral("Interventions"));
    QCOMPARE(items.value("JOINFIELD"), QStringLiteral("ID_ECOLE"));
    // The join value is posted under the name of the join field, here ID_ECOLE=12, so the new
    // record can be tied to its parent.
    QCOMPARE(sent[0].value("ID_ECOLE"), QStringLiteral("12"));
    QVERIFY(m_fixture.sheets->forAdding[0]);
    // Compares the shared pointers, so the very join of the request has to come back, not a copy
    // with equal fields.
    QCOMPARE(m_fixture.sheets->joins[0], join);
    QCOMPARE(m_fixture.sheets->joins[0]->opener(), &body);
}

// An entry without a map size still exports, with an empty OUTPUTSIZE. A sheet that is presented
// but has no PDF entry does not, which shows that the two lists are matched separately.
void tst_PresentedInfoPlugin::pdfExport_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<bool>("exported");
    QTest::addColumn<QString>("outputSize");

    QTest::newRow("sample export") << QByteArray() << true << FakePresentedInfo::PDF_MAP_SIZE;
    QTest::newRow("entry without map size")
        << QByteArray("<searchPDFFS searchName=\"Ecoles\" infoName=\"Ecoles\" xsl=\"ecoles_fiche.xsl\"/>") << true
        << "";
    QTest::newRow("presented sheet without PDF entry")
        << QByteArray("<search searchName=\"Ecoles\" infoName=\"Ecoles\" xsl=\"p.xsl\"/>") << false << QString();
}

void tst_PresentedInfoPlugin::pdfExport()
{
    QFETCH(QByteArray, entries);
    QFETCH(bool, exported);
    QFETCH(QString, outputSize);

    // With an empty column the fake server keeps its usual answer, which includes the sample PDF
    // entry.
    if (!entries.isEmpty())
        m_fixture.server->setAnswer(QStringLiteral("Plugin"), parameters(entries));
    QVERIFY(load());
    m_fixture.server->clearRequests();
    FicheInfoEvent getPdf(FicheInfoEvent::GET_PDF, result(FakePresentedInfo::SHEET, FakePresentedInfo::SHEET, "12"));
    m_fixture.sheets->dispatchEvent(getPdf);
    // Counts the manager's own PDF handling, which must run exactly when the plugin has no export
    // for the sheet.
    QCOMPARE(m_fixture.sheets->ownGetPdf, exported ? 0 : 1);
    if (!exported) {
        QTest::qWait(50);
        QVERIFY(m_fixture.server->commands().isEmpty());
        return;
    }
    // The link is opened only after the server has answered, so its arrival also means that the
    // request has been recorded.
    QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    const QList<FakeRequest> sent = m_fixture.server->commands(QStringLiteral("GetInfo"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].value("XSL"), FakePresentedInfo::PDF_XSL);
    QCOMPARE(sent[0].value("USE_XSL"), QStringLiteral("1"));
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(sent[0]);
    QCOMPARE(items.value("OFFICE"), QStringLiteral("PDFFS"));
    QCOMPARE(items.value("OUTPUTSIZE"), outputSize);
    QCOMPARE(items.value("IDENT"), QStringLiteral("12"));
    // The expected link is built from the address the request was sent to, so the test does not
    // depend on where the fake server listens.
    QCOMPARE(opened, QList<QUrl>{QUrl(FakePresentedInfo::exportLink(
                         QString::fromLatin1(FakeCommandAnswers::serverUrlOf(sent[0])), "12"))});
}

// Checks that an XSL name with form separators in it is encoded when it is added to the command.
// Joined on as it is, the name would decode to XSL "fiche.xsl" plus a second ACTION "Disconnect"
// and an empty x.
void tst_PresentedInfoPlugin::hostileXslNameStaysOneFormValue()
{
    const QString hostile = QStringLiteral("fiche.xsl&ACTION=Disconnect&x=");
    IFormatterFactory* builder = FormatterFactory::getInstance();
    const QString built = builder->createExportInfoPdfCommand("Ecoles", "12", "", 1, false, "", "", QString());
    // Decodes the body the way a server reads a form, so the checks concern the values received
    // and not one particular way of encoding them.
    const QList<FakeRequest::Pair> pairs =
        FakeRequest::decodeForm(PresentedInfoPlugin::exportBody(built, hostile).toUtf8());
    QStringList xsl;
    QStringList actions;
    for (const FakeRequest::Pair& pair : pairs) {
        if (pair.first == QLatin1String("XSL"))
            xsl << pair.second;
        if (pair.first == QLatin1String("ACTION"))
            actions << pair.second;
    }
    QCOMPARE(xsl, QStringList{hostile});
    // One ACTION must remain, and the check after it makes sure that it is the export command.
    QCOMPARE(actions.size(), 1);
    QVERIFY(actions[0].contains(QLatin1String("OFFICE=PDFFS")));
}

QTEST_MAIN(tst_PresentedInfoPlugin)
#include "tst_PresentedInfoPlugin.moc"
