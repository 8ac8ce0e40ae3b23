/*
 * Checks how a hold on the map becomes a ClickMap command and how the answer reaches the results
 * controller. init() wires a handler to a bare map container, a reader double and a recording
 * results double; hold() then dispatches the click event on that container. Tests of the outgoing
 * side look at what the fake server received, while tests of the incoming side mostly hand XML
 * straight to readClickAnswer(). One server serves the whole class, but session, map and handler
 * are made anew for each test, and cleanup() resets the process-wide state.
 */
#include "FakeCommandAnswers.h"
#include "FakeServer.h"
#include "MapTestSession.h"

#include "app/ports/IMapManager.h"
#include "app/menu/TextSearch.h"
#include "app/config/CapabilitiesConfig.h"
#include "map/build/ClickMapToolHandler.h"
#include "map/search/IMainResultsController.h"
#include "map/search/IResultController.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"

#include <QLocale>
#include <QtTest>

namespace {

// The main results controller, recording what it is given.
class ResultsDouble : public IMainResultsController {
public:
    std::shared_ptr<TextSearch> currentTextSearch() const override { return current; }
    void setCurrentTextSearch(const std::shared_ptr<TextSearch>& search) override
    {
        current = search;
        // Every setter leaves one line in calls, so a test can compare the order of the calls as
        // well as their content.
        calls << (search ? "current " + search->label() : QStringLiteral("current none"));
    }
    void setTextSearches(const std::optional<TextSearchList>& list) override
    {
        searches = list;
        QStringList labels;
        // A label, + for a toggled search or - for one that is not, then its number of results: a
        // toggled Ecoles with two objects reads "Ecoles+2". A missing list is walked as an empty
        // one.
        for (const auto& s : list.value_or(TextSearchList()))
            labels << s->label() + (s->toggled() ? "+" : "-") + QString::number(s->results().size());
        // A missing list gives "searches none", an empty one "searches " with nothing after it, so
        // the two can be told apart.
        calls << (list ? "searches " + labels.join(',') : QStringLiteral("searches none"));
    }
    void setSearchResults(const std::optional<QList<SearchResultModelPtr>>& list) override
    {
        results = list;
        calls << (list ? "results " + QString::number(list->size()) : QStringLiteral("results none"));
    }

    std::shared_ptr<TextSearch> current;
    std::optional<TextSearchList> searches;
    std::optional<QList<SearchResultModelPtr>> results;
    QStringList calls;
};

// A search-answer reader: one list per RECHERCHE child of the root.
class ReaderDouble : public IResultController {
public:
    void clear() override { lists.clear(); }
    void loadResults(const pugi::xml_node& answer) override
    {
        // Looks at direct children only, so a group nested in another element gives no list. Lists
        // are appended to those already held; clear() is what empties the reader between answers.
        for (const pugi::xml_node& search : answer.children("RECHERCHE")) {
            const QString name = QString::fromUtf8(search.child_value("NAME"));
            auto list = std::make_shared<SearchResults>(name, false);
            for (const pugi::xml_node& item : search.child("REPONSES").children("ITEM")) {
                auto model = std::make_shared<SearchResultModel>();
                model->fillFromXML(item);
                model->setNameRech(name);
                list->addSearchResultWithoutRefresh(model);
            }
            // The items were added without a refresh, so the content is refreshed once per list,
            // after the last item.
            list->refreshContent();
            lists << list;
        }
    }
    QList<std::shared_ptr<SearchResults>> searchResults() const override { return lists; }

    QList<std::shared_ptr<SearchResults>> lists;
};

// The map manager as far as the handler uses it.
class MapManagerDouble : public IMapManager {
public:
    void setServiceNamesToLoad(const QStringList&) override {}
    QStringList serviceNamesToLoad() const override { return {}; }
    pugi::xml_node initialLegend() const override { return {}; }
    QString currentExtentFormattedOrvik() const override { return {}; }
    QString outputSize() const override { return {}; }
    MapContainer* mapContainer() const override { return container; }
    void resetExtent() override {}
    RequestCallback sendToMapCallback() override { return {}; }
    void listenToMapReceived(QObject*, MapReceivedListener) override {}

    void setMapContainer(MapContainer* c)
    {
        container = c;
        // The pointer is stored before the event goes out, so a listener that calls mapContainer()
        // while handling it gets the new widget. The container stays owned by the caller.
        Event event(ClickMapToolHandler::MAP_CONTAINER_SET);
        dispatchEvent(event);
    }

    MapContainer* container = nullptr;
};

QByteArray item(const char* id) { return QByteArray("<ITEM><CHAMPGEO>") + id + "</CHAMPGEO></ITEM>"; }
QByteArray group(const char* name, const QByteArray& items)
{
    return QByteArray("<RECHERCHE><NAME>") + name + "</NAME><REPONSES>" + items + "</REPONSES></RECHERCHE>";
}

} // namespace

class tst_ClickMapToolHandler : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void holdAsksTheServer_data();
    void holdAsksTheServer();
    void claimedOrOfflineHoldAsksNothing_data();
    void claimedOrOfflineHoldAsksNothing();
    void answerGoesToTheResultsController_data();
    void answerGoesToTheResultsController();
    void tooManyResultsChangeNothing();
    void holdThroughTheServerShowsItsObject();
    void widgetComesFromTheMapManager();

private:
    void hold(const QPointF& point, double tolerance);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<MapContainer> m_map;
    std::unique_ptr<ResultsDouble> m_results;
    std::unique_ptr<ClickMapToolHandler> m_handler;
    // Owned by m_handler, so it is valid only from init() until cleanup() resets the handler.
    ReaderDouble* m_reader = nullptr;
};

void tst_ClickMapToolHandler::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    FakeCommandAnswers::install(*m_server);
}

void tst_ClickMapToolHandler::init()
{
    // Drops what earlier tests sent. Some tests compare total counts, so a leftover request would
    // make them fail.
    m_server->clearRequests();
    openTestSession(*m_server);

    m_map = std::make_unique<MapContainer>(400, 300);
    m_results = std::make_unique<ResultsDouble>();
    m_handler = std::make_unique<ClickMapToolHandler>();
    auto reader = std::make_unique<ReaderDouble>();
    // Taken before the move, which leaves the unique_ptr empty.
    m_reader = reader.get();
    m_handler->setResultReader(std::move(reader));
    m_handler->setMainResultController(m_results.get());
    m_handler->setMapContainer(m_map.get());
}

void tst_ClickMapToolHandler::cleanup()
{
    // The handler goes first because it was given raw pointers to the map and the results double.
    m_handler.reset();
    m_map.reset();
    m_results.reset();
    // The locale and the theme's active layer are global and changed by holdAsksTheServer(). They
    // are put back here, not in the test, because cleanup() also runs after a failed check.
    QLocale::setDefault(QLocale::c());
    CapabilitiesConfig::clickActiveLayer = QString();
    RequestManager::resetInstance();
    EventBroker::clearAllSubscriptions();
    DebugLogger::reset();
}

void tst_ClickMapToolHandler::hold(const QPointF& point, double tolerance)
{
    MapEvent event(MapEvent::ON_CLICK_MAP_INFO, {point, tolerance});
    m_map->dispatchEvent(event);
}

void tst_ClickMapToolHandler::holdAsksTheServer_data()
{
    QTest::addColumn<QString>("activeLayer");
    QTest::addColumn<QString>("themeActiveLayer");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("locks");
    // POSITION holds x, y and tolerance joined by @. Without an active layer the application is
    // locked during the query; with one, OBJETCLICK is added and no lock is expected. No row sets
    // both layers, so nothing here fixes which of them would win.
    QTest::newRow("no active layer") << QString() << QString() << "ClickMap!POSITION=650.5@320@12.5" << true;
    QTest::newRow("active layer") << "Ecoles" << QString()
                                  << "ClickMap!POSITION=650.5@320@12.5!OBJETCLICK=-1@Ecoles" << false;
    QTest::newRow("active layer of the loaded theme")
        << QString() << "Parcelles" << "ClickMap!POSITION=650.5@320@12.5!OBJETCLICK=-1@Parcelles" << false;
}

void tst_ClickMapToolHandler::holdAsksTheServer()
{
    QFETCH(QString, activeLayer);
    QFETCH(QString, themeActiveLayer);
    QFETCH(QString, action);
    QFETCH(bool, locks);
    // Numbers are written the server's way whatever the user's language.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    m_handler->setActiveLayer(activeLayer);
    CapabilitiesConfig::clickActiveLayer = themeActiveLayer;
    int locked = 0;
    // Added before the hold, so that a lock dispatched while the command is being sent is counted
    // too.
    RequestManager::getInstance()->addEventListener(RequestManager::LOCK_APPLICATION, [&locked](Event&) { ++locked; });

    hold(QPointF(650.5, 320), 12.5);
    QVERIFY(QTest::qWaitFor([this] { return !m_server->commands("ClickMap").isEmpty(); }, 5000));
    const FakeRequest request = m_server->commands("ClickMap").first();
    // French writes 650,5 and 12,5, so a number formatted with the default locale would fail this
    // comparison.
    QCOMPARE(request.value("ACTION"), action);
    QCOMPARE(request.value("XSL"), QStringLiteral("null"));
    QCOMPARE(locked > 0, locks);
    // Queries are never dropped by a later one.
    hold(QPointF(651, 321), 12.5);
    QVERIFY(QTest::qWaitFor([this] { return m_server->commands("ClickMap").size() == 2; }, 5000));
}

void tst_ClickMapToolHandler::claimedOrOfflineHoldAsksNothing_data()
{
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<bool>("online");
    QTest::newRow("claimed by a vertex") << true << true;
    QTest::newRow("offline") << false << false;
}

void tst_ClickMapToolHandler::claimedOrOfflineHoldAsksNothing()
{
    QFETCH(bool, claimed);
    QFETCH(bool, online);
    RequestManager::IS_ONLINE = online;
    // The claim is made through preventDefault(), and it works only if this listener runs before
    // the handler's, which was added earlier in init(). That is what the 3 passed here is for.
    if (claimed)
        m_map->addEventListener(MapEvent::ON_CLICK_MAP_INFO, [](Event& e) { e.preventDefault(); }, 3);
    hold(QPointF(650.5, 320), 12.5);
    // A request that must not come cannot be waited for, so the event loop simply runs for 50 ms
    // before the count is read.
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(m_results->calls.isEmpty());
}

void tst_ClickMapToolHandler::answerGoesToTheResultsController_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("calls");
    // The previous search is dropped first, then all groups are handed over. The first group
    // becomes current, and only its two results are shown, not the three of the whole answer.
    QTest::newRow("two groups")
        << "<RESULTAT>" + group("Ecoles", item("12") + item("13")) + group("Parcs", item("7")) + "</RESULTAT>"
        << QStringList{"current none", "searches Ecoles+2,Parcs+1", "current Ecoles", "results 2"};
    // A group without any ITEM clears the searches and the results.
    QTest::newRow("search without objects")
        << "<RESULTAT>" + group("Ecoles", "") + "</RESULTAT>"
        << QStringList{"current none", "searches none", "results none"};
    // With no group found at all, only the current search is dropped; searches and results are not
    // touched.
    QTest::newRow("groups below the top level")
        << "<RESULTAT><BLOC>" + group("Ecoles", item("12")) + "</BLOC></RESULTAT>" << QStringList{"current none"};
}

void tst_ClickMapToolHandler::answerGoesToTheResultsController()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, calls);
    // A pugi node does not own its document. Parsing and reading stay in one expression so that
    // the parsed answer lives until readClickAnswer() returns.
    m_handler->readClickAnswer(XmlAnswer::parse(answer).root());
    QCOMPARE(m_results->calls, calls);
}

void tst_ClickMapToolHandler::tooManyResultsChangeNothing()
{
    m_handler->readClickAnswer(XmlAnswer::parse("<ROOT>" + group("Ecoles", item("12")) + "</ROOT>").root());
    const QStringList before = m_results->calls;
    // The reader must still hold its one list from the first answer, so the handler has to notice
    // TOOMANY before it clears or fills the reader.
    m_handler->readClickAnswer(XmlAnswer::parse("<ROOT><RESULTAT><TOOMANY/></RESULTAT></ROOT>").root());
    QCOMPARE(m_results->calls, before);
    QCOMPARE(m_reader->lists.size(), 1);
}

void tst_ClickMapToolHandler::holdThroughTheServerShowsItsObject()
{
    hold(QPointF(651200, 6861500), 10);
    // The current search is set before the results, as the recorded order in the answer test
    // shows, so m_results->current can be used once the results are there.
    QVERIFY(QTest::qWaitFor([this] { return m_results->results.has_value(); }, 5000));
    QCOMPARE(m_results->current->label(), QStringLiteral("Ecoles"));
    QCOMPARE(m_results->results->size(), 1);
    QCOMPARE(m_results->current->results().size(), 1);
}

void tst_ClickMapToolHandler::widgetComesFromTheMapManager()
{
    // A second handler next to m_handler, which stays wired to m_map. It gets no container
    // directly and has to learn of it from the manager's event.
    ClickMapToolHandler handler;
    handler.setMainResultController(m_results.get());
    handler.setResultReader(std::make_unique<ReaderDouble>());
    MapManagerDouble manager;
    handler.setMapManager(&manager);
    QVERIFY(!handler.mapContainer());
    MapContainer other(400, 300);
    manager.setMapContainer(&other);
    QCOMPARE(handler.mapContainer(), &other);
    // Only the first widget is taken; later ones do not reach the handler.
    manager.setMapContainer(m_map.get());
    QCOMPARE(handler.mapContainer(), &other);

    MapEvent event(MapEvent::ON_CLICK_MAP_INFO, {QPointF(650, 320), 5.0});
    other.dispatchEvent(event);
    // The event went to `other`, which m_handler does not know, so the single command comes from
    // the local handler.
    QVERIFY(QTest::qWaitFor([this] { return m_server->commands("ClickMap").size() == 1; }, 5000));
}

QTEST_MAIN(tst_ClickMapToolHandler)
#include "tst_ClickMapToolHandler.moc"
