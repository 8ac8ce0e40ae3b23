/*
 * Drives the suggestion manager end to end against a local fake server. A view double sends typed
 * text and submits as events, the manager turns them into requests or cache and store lookups, and
 * the tests compare the rows reaching the view, the cache entries and the requests the server
 * recorded. The server lives for the whole run, while the manager and its collaborators are
 * rebuilt around each test. Answers arrive through the event loop, so a check placed before
 * settle() sees the immediate state and one placed after it sees the final state.
 */
#include "../app/TempStorage.h"
#include "../protocol/AnswerFuzz.h"
#include "../infosheet/LoggedLines.h"
#include "../layers/TestSession.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/menu/ProxSearch.h"
#include "app/menu/TextSearch.h"
#include "map/search/ISearchView.h"
#include "map/search/SuggestEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/log/DebugMessage.h"
#include "protocol/net/RequestManager.h"
#include "search/search/MainResultsController.h"
#include "search/search/MultiSuggestCacheManager.h"
#include "search/search/MultiSuggestManager.h"
#include "search/search/ProxSearchModel.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/sql/SQLResult.h"

#include "FakeCommandAnswers.h"
#include "FakeServer.h"
#include "FakeSuggestions.h"

#include <QTest>

namespace {

// The search field as the manager sees it: the shown rows, block by block.
class SearchViewDouble : public ISearchView {
public:
    void resetSuggestions() override
    {
        rows.clear();
        ++resets;
    }
    // Appends without removing duplicates, so a block delivered twice shows up as repeated rows in
    // the comparisons.
    void addToDataProvider(const QList<MultiSuggestResult>& items) override { rows.append(items); }
    QString getEnteredText() const override { return text; }

    // Typing, as the map screen hands it over once its delay is over.
    void type(const QString& value)
    {
        // The field is updated before the event goes out, so that getEnteredText() already agrees
        // with the event's text while listeners run.
        text = value;
        SuggestEvent event(SuggestEvent::ON_GET_SUGGESTIONS, value);
        dispatchEvent(event);
    }
    void submit()
    {
        SuggestEvent event(SuggestEvent::RETRIEVE_RESULTS);
        dispatchEvent(event);
    }
    // Flattens the rows for comparison. A disabled row, which is what a block header is, gets the
    // prefix "# ", so the header Adresse reads "# Adresse" and cannot be confused with a
    // suggestion of the same text.
    QStringList shown() const
    {
        QStringList out;
        for (const MultiSuggestResult& row : rows)
            out << (row.enabled ? QString() : QStringLiteral("# ")) + row.display();
        return out;
    }

    // Public so that a test can change the field without sending an event, as when the user edits
    // it while answers are still awaited.
    QString text;
    QList<MultiSuggestResult> rows;
    int resets = 0;
};

// The label ends up as NAME and the filter as FILTERNAME in the request's ACTION; the filter also
// names the parameter that carries the typed text.
std::shared_ptr<TextSearch> textSearch(const QString& label, const QString& filter, bool toggled = true)
{
    auto search = std::make_shared<TextSearch>();
    search->setLabel(label);
    search->setFilterName(filter);
    search->setToggled(toggled);
    return search;
}

// Children make a nested menu, used to check that searches below the top level are reached too.
std::shared_ptr<ProxSearch> proxSearch(const QString& label, const MenuItemList& children = {})
{
    auto search = std::make_shared<ProxSearch>();
    search->setLabel(label);
    search->setChildren(children);
    return search;
}

// Id "12" gives the value "12" but the name "NOM12", so a check on a row's value can tell which of
// the two it was taken from. The two display texts are separate because a point can be found by
// either one.
SearchResultModelPtr poi(const QString& id, const QString& display1, const QString& display2)
{
    auto model = std::make_shared<SearchResultModel>();
    model->setChampGeo(id);
    model->setName(QStringLiteral("NOM") + id);
    model->setValue(id);
    model->setDisplay1(display1);
    model->setDisplay2(display2);
    model->setCenterX(651200);
    model->setCenterY(6861500);
    model->setInfoName(QStringLiteral("Ecoles"));
    return model;
}

const QString ADDRESS = FakeSuggestions::ADDRESS_SEARCH;
// A second search answered by the generic suggestions of the fake server.
const QString SCHOOLS = QStringLiteral("Ecole");

}

// The manager is given raw pointers to the cache, results, pois and view held here, so these must
// outlive it; cleanup() therefore destroys it first. The cache and proxModel stay until the next
// init() replaces them, when no manager is left.
class TestMultiSuggestManager : public QObject {
    Q_OBJECT

    FakeServer server;
    std::unique_ptr<TempStorage> storage;
    std::unique_ptr<MultiSuggestCacheManager> cache;
    std::unique_ptr<MainResultsController> results;
    std::unique_ptr<POIPersistorMaster> pois;
    std::unique_ptr<ProxSearchModel> proxModel;
    std::unique_ptr<MultiSuggestManager> manager;
    std::unique_ptr<SearchViewDouble> view;

    // Both lists hold what the server recorded since the last clearRequests(), so the expected
    // counts are relative to that call.
    QList<FakeRequest> suggestRequests() const { return server.commands(QStringLiteral("SuggestContent")); }
    QList<FakeRequest> searchRequests() const { return server.commands(QStringLiteral("Recherche")); }
    // Runs the event loop until no request is left, and returns at once if none is pending. On a
    // timeout the macro records the failure and returns from this helper.
    static void settle() { QTRY_COMPARE(RequestManager::getInstance()->requestsLeft(), 0); }
    // Writes the points and waits until the store reads them back.
    void store(const QString& searchName, const QList<SearchResultModelPtr>& points)
    {
        pois->putPOI(searchName, points);
        // Shared with the callbacks, since one may still fire after the wait has ended. It starts
        // at -1, which no list size equals, so even an empty list has to be read back before the
        // wait succeeds; a failed read also gives -1.
        auto read = std::make_shared<int>(-1);
        QVERIFY(QTest::qWaitFor([&] {
            if (*read == int(points.size()))
                return true;
            // Each round starts a new read and the following round looks at its result. The empty
            // text is meant to match every point, hence the comparison with the full count.
            pois->getSuggestions(searchName, QString(""), [read](const std::optional<SQLResult>& rows) {
                *read = rows ? int(rows->data.size()) : -1;
            });
            QTest::qWait(20);
            return false;
        }));
    }

    // What the list shows once the server answers "zz" with `answer`.
    QStringList shownForAnswer(const QByteArray& answer)
    {
        // A single search means a single request for each new text, which keeps the callers'
        // request counts simple.
        manager->setTextSearches({textSearch(SCHOOLS, QStringLiteral("NOM"))});
        const FakeServer::Handler previous = server.handler(QStringLiteral("SuggestContent"));
        server.setHandler("SuggestContent", [answer](const FakeRequest&) { return FakeResponse{200, answer}; });
        view->type(QStringLiteral("zz"));
        settle();
        // Put back only after settle(), otherwise the pending request could get the usual answer.
        // It must be put back because the server is shared and init() does not install the
        // handlers again.
        server.setHandler("SuggestContent", previous);
        return view->shown();
    }

private slots:
    void initTestCase()
    {
        FakeCommandAnswers::install(server);
        QVERIFY(server.listen());
    }

    void init()
    {
        DebugLogger::reset();
        // Comes before clearRequests(), so anything sent while opening the session is not counted
        // by the tests.
        openTestSession(server);
        RequestManager::getInstance()->setResendDelays(5, 5);
        server.clearRequests();
        server.clearFaults();
        storage = std::make_unique<TempStorage>();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        cache = std::make_unique<MultiSuggestCacheManager>();
        results = std::make_unique<MainResultsController>();
        pois = std::make_unique<POIPersistorMaster>();
        proxModel = std::make_unique<ProxSearchModel>();
        manager = std::make_unique<MultiSuggestManager>();
        manager->setMultiSuggestCacheManager(cache.get());
        manager->setMainResultController(results.get());
        manager->setPOIPersistorMaster(pois.get());
        // The lambda reads proxModel when it is called, so a test may fill the model after init().
        manager->setProxSearchModelProvider([this] { return proxModel.get(); });
        view = std::make_unique<SearchViewDouble>();
        manager->setSearchView(view.get());
        // Two searches are toggled and Parcelle is not: a new online text should cause two
        // requests, never three. This first list is also the one the manager keeps as its initial
        // text searches.
        manager->setTextSearches(
            {textSearch(ADDRESS, FakeSuggestions::ADDRESS_FILTER), textSearch(SCHOOLS, QStringLiteral("NOM")),
             textSearch(QStringLiteral("Parcelle"), QStringLiteral("NUMERO"), false)});
    }

    void cleanup()
    {
        // Pending answers are drained while the manager and view still exist. The manager then
        // goes before the objects it points to, and the points' persistor before the storage.
        settle();
        manager.reset();
        view.reset();
        results.reset();
        pois.reset();
        storage.reset();
        // Static, so names set by one test would otherwise restrict the offline searches of the
        // next.
        CapabilitiesConfig::offlinePOISearchNamesStatic.clear();
        RequestManager::resetInstance();
    }

    void aShortTextEmptiesTheListAndAsksNothing()
    {
        view->type(QStringLiteral("rue"));
        settle();
        view->type(QStringLiteral("r"));
        // Checked before settle(): the list is emptied at once, not when some answer comes.
        QVERIFY(view->rows.isEmpty());
        settle();
        // Both requests belong to "rue", one for each toggled search; "r" adds none. Two
        // characters are enough, as the tests typing "ru" show.
        QCOMPARE(suggestRequests().size(), 2);
        QVERIFY(view->rows.isEmpty());
    }

    void eachToggledSearchIsAskedOnceWithItsFilterAndTheText()
    {
        view->type(QStringLiteral("Rue"));
        // The counter holds the blocks still awaited: two right after typing, zero once both have
        // come.
        QCOMPARE(manager->nbTextSearchBeforeAutoSubmit(), 2);
        settle();
        const QList<FakeRequest> asked = suggestRequests();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).value("ACTION"), QStringLiteral("SuggestContent!TYPE=1!NAME=Adresse!FILTERNAME=ADRESSE"));
        QCOMPARE(asked.at(0).value("ADRESSE"), QStringLiteral("Rue"));
        // The parameter is sent as the literal word null, not left out.
        QCOMPARE(asked.at(0).value("XSL"), QStringLiteral("null"));
        QCOMPARE(asked.at(1).value("ACTION"), QStringLiteral("SuggestContent!TYPE=1!NAME=Ecole!FILTERNAME=NOM"));
        QCOMPARE(asked.at(1).value("NOM"), QStringLiteral("Rue"));
        QCOMPARE(manager->nbTextSearchBeforeAutoSubmit(), 0);
        // Blocks in the order answered, each under its header; the sample's
        // addresses match whatever the case.
        QCOMPARE(view->shown(), (QStringList{"# Adresse", "1 rue de l'Église", "3 rue du Parc", "5 rue des Écoles",
                                             "# Ecole", "Rue Jules Ferry", "Rue Victor Hugo", "Rue du Parc"}));
        QCOMPARE(view->rows.at(1).value, QStringLiteral("1 rue de l'Église"));
        QCOMPARE(view->rows.at(1).searchName, ADDRESS);
        QCOMPARE(view->rows.at(1).searchedText, QStringLiteral("Rue"));
        // Only rows built from stored points carry a model; a server suggestion has none.
        QVERIFY(!view->rows.at(1).srm);
    }

    void aTextAnsweredOnceShowsFromTheCacheWithoutARequest()
    {
        view->type(QStringLiteral("ru"));
        settle();
        const QStringList first = view->shown();
        view->type(QStringLiteral("rue"));
        settle();
        // Forgets the requests for "ru" and "rue", so the empty list checked below proves that the
        // second "ru" sent nothing.
        server.clearRequests();
        view->type(QStringLiteral("ru"));
        // At once, before any turn of the event loop.
        QCOMPARE(view->shown(), first);
        QCOMPARE(manager->nbTextSearchBeforeAutoSubmit(), 0);
        settle();
        QVERIFY(suggestRequests().isEmpty());
        // The key joins the search's label and the text, and keeps the text's case: "ru" is stored
        // as typed, not as "RU".
        QVERIFY(cache->cache().contains(QStringLiteral("Adresse__@@__ru")));
        QVERIFY(!cache->cache().contains(QStringLiteral("Adresse__@@__RU")));
    }

    void anAnswerForAnOlderTextIsCachedAndNotShown()
    {
        view->type(QStringLiteral("ru"));
        view->type(QStringLiteral("rue d"));
        settle();
        // The fake server starts its school rows with the asked text, so a late answer to "ru"
        // would betray itself as "ru Jules Ferry".
        QCOMPARE(view->shown(), (QStringList{"# Adresse", "1 rue de l'Église", "3 rue du Parc", "5 rue des Écoles",
                                             "# Ecole", "rue d Jules Ferry", "rue d Victor Hugo", "rue d du Parc"}));
        // Four entries: the header and the three addresses that contain "ru".
        QCOMPARE(cache->cache().value(MultiSuggestCacheManager::getCacheId(ADDRESS, "ru")).size(), 4);
    }

    void theSameTextTypedAgainBeforeItsAnswerShowsItsBlocksOnce()
    {
        // Leaving "parc" and coming back before any answer means that its blocks may be delivered
        // for both askings. The list must still hold each block once, and the counter must end at
        // exactly zero.
        view->type(QStringLiteral("parc"));
        view->type(QStringLiteral("parcs"));
        view->type(QStringLiteral("parc"));
        settle();
        QCOMPARE(view->shown(), (QStringList{"# Adresse", "3 rue du Parc", "# Ecole", "parc Jules Ferry",
                                             "parc Victor Hugo", "parc du Parc"}));
        QCOMPARE(manager->nbTextSearchBeforeAutoSubmit(), 0);
    }

    void answersWithoutValues_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("shown");
        // The difference between the first two cases is the header: without any VALEUR there is no
        // block at all, while VALEUR elements without text are dropped, even with a display
        // attribute, but leave the header.
        QTest::newRow("no VALEUR") << QByteArray("<SUGGEST><LISTE/></SUGGEST>") << QStringList();
        QTest::newRow("only empty values")
            << QByteArray("<SUGGEST><LISTE><VALEUR display=\"x\"/><VALEUR></VALEUR></LISTE></SUGGEST>")
            << QStringList{"# Ecole"};
        // The display attribute is shown when present, otherwise the element's text, hence "Un"
        // for the value 1 and "2" for the other.
        QTest::newRow("values at any depth")
            << QByteArray("<SUGGEST><A><VALEUR display=\"Un\">1</VALEUR><B><VALEUR>2</VALEUR></B></A></SUGGEST>")
            << QStringList{"# Ecole", "Un", "2"};
    }
    void answersWithoutValues()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, shown);
        QCOMPARE(shownForAnswer(answer), shown);
        // Answered once, empty or not: never asked again.
        view->type(QStringLiteral("zzz"));
        // Typing "zzz" in between moves the manager off "zz", so the return to "zz" has to come
        // from the cache. The two requests are the first "zz" and "zzz"; an answer without values
        // counts as an answer too.
        settle();
        view->type(QStringLiteral("zz"));
        settle();
        QCOMPARE(view->shown(), shown);
        QCOMPARE(suggestRequests().size(), 2);
    }

    // Suggestions come as XML; their values are read at any depth, without recursion.
    void answersOfExtremeShape_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a value a million elements deep")
            << "<SUGGEST>" + XmlMutator::nested(1000000, "<VALEUR display=\"Profonde\">p</VALEUR>", "A")
                   + "<VALEUR>2</VALEUR></SUGGEST>"
            << QStringList{"# Ecole", "Profonde", "2"};
        // The text is gathered from the elements nested inside the value, not only from its direct
        // text.
        QTest::newRow("a value whose text is a million elements deep")
            << "<SUGGEST><VALEUR>" + XmlMutator::nested(1000000, "texte") + "</VALEUR></SUGGEST>"
            << QStringList{"# Ecole", "texte"};
        QTest::newRow("a million elements left open") << "<SUGGEST>" + QByteArray("<A>").repeated(1000000)
                                                      << QStringList();
        // The display attribute comes after the million others, so the reader has to get past them
        // all to find it.
        QTest::newRow("a value with a million attributes")
            << "<SUGGEST>" + XmlMutator::manyAttributes("VALEUR", 1000000, " display=\"Attributs\">v</VALEUR>")
                   + "</SUGGEST>"
            << QStringList{"# Ecole", "Attributs"};
        QTest::newRow("a million attributes, never closed")
            << "<SUGGEST>" + XmlMutator::manyAttributes("VALEUR", 1000000, "") << QStringList();
    }
    void answersOfExtremeShape()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, shown);
        QCOMPARE(shownForAnswer(answer), shown);
    }

    void answersCutAtEveryByteAndMutated()
    {
        const QByteArray sample = "<SUGGEST><LISTE><VALEUR display=\"Jules Ferry\">Ecole Jules <b>Ferry</b></VALEUR>"
                                  "<A><VALEUR>Pasteur</VALEUR></A></LISTE></SUGGEST>";
        manager->setTextSearches({textSearch(SCHOOLS, QStringLiteral("NOM"))});
        const FakeServer::Handler previous = server.handler(QStringLiteral("SuggestContent"));
        QList<QByteArray> answers;
        // The bound is inclusive, so the answer at index i is the sample cut to i bytes, from
        // empty up to the whole sample at index sample.size(). The mutated ones follow.
        for (int length = 0; length <= sample.size(); ++length)
            answers << sample.left(length);
        XmlMutator mutator(sample);
        for (int i = 0; i < 100; ++i)
            answers << mutator.next();
        for (int i = 0; i < answers.size(); ++i) {
            const QByteArray answer = answers.at(i);
            server.setHandler("SuggestContent", [answer](const FakeRequest&) { return FakeResponse{200, answer}; });
            // A new text each time: nothing comes from the cache.
            view->type(QStringLiteral("zz%1").arg(i));
            // Verified in the test's own body, so the test stops at the first answer that leaves a
            // request pending.
            QVERIFY(spinUntil([] { return RequestManager::getInstance()->requestsLeft() == 0; }));
            if (i == sample.size())
                QCOMPARE(view->shown(), (QStringList{"# Ecole", "Jules Ferry", "Pasteur"}));
            else if (i < sample.size())
                QVERIFY2(view->shown().size() <= 3, qPrintable(view->shown().join(u'|')));
        }
        server.setHandler("SuggestContent", previous);
    }

    void aSubmitBeforeTheSuggestionsRunsOnceTheyHaveAllArrived()
    {
        view->type(QStringLiteral("rue"));
        view->submit();
        QVERIFY(manager->hasUserSubmittedBeforeSuggestionResults());
        QVERIFY(results->latestMultiSuggestResults().isEmpty());
        // The field changed before the blocks came: the text then in the field is searched.
        view->text = QStringLiteral("rue d");
        // Fills the cache for "rue d" by hand, because changing the field without an event asks
        // nothing. When the awaited "rue" blocks arrive, the pending submit finds these: a header
        // and a suggestion for addresses, and a header alone for schools, three rows in all.
        cache->cache().insert(MultiSuggestCacheManager::getCacheId(ADDRESS, "rue d"),
                              {MultiSuggestResult::header(ADDRESS),
                               MultiSuggestResult::suggestion(ADDRESS, "3 rue du Parc", "3 rue du Parc", "rue d")});
        cache->cache().insert(MultiSuggestCacheManager::getCacheId(SCHOOLS, "rue d"),
                              {MultiSuggestResult::header(SCHOOLS)});
        settle();
        QVERIFY(!manager->hasUserSubmittedBeforeSuggestionResults());
        QVERIFY(loggedLines(DebugMessage::INFO).contains(MultiSuggestManagerBase::PENDING_SEARCH_LOG));
        QCOMPARE(results->latestMultiSuggestResults().size(), 3);
        const QList<FakeRequest> searches = searchRequests();
        // Only the address block holds a suggestion, so a single search goes out, with that
        // suggestion's value rather than the field's text.
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.at(0).value("ADRESSE"), QStringLiteral("3 rue du Parc"));
    }

    void aSubmitWithOneBlockMissingSendsTheFirstAndRunsAgainWithBoth()
    {
        const QString text = QStringLiteral("parc");
        // Only the address block is cached, so the submit has something to search at once and
        // still has to wait for the school block.
        cache->cache().insert(MultiSuggestCacheManager::getCacheId(ADDRESS, text),
                              {MultiSuggestResult::header(ADDRESS),
                               MultiSuggestResult::suggestion(ADDRESS, "3 rue du Parc", "3 rue du Parc", text)});
        view->type(text);
        view->submit();
        QVERIFY(manager->hasUserSubmittedBeforeSuggestionResults());
        QCOMPARE(results->latestMultiSuggestResults().size(), 2);
        QVERIFY(loggedLines(DebugMessage::INFO).contains(MultiSuggestManagerBase::NO_SUGGESTION_LOG + text));
        settle();
        QVERIFY(!manager->hasUserSubmittedBeforeSuggestionResults());
        // Two cached address rows plus the school block's header and three suggestions. The first
        // run, above, had only the two.
        QCOMPARE(results->latestMultiSuggestResults().size(), 6);
        QCOMPARE(searchRequests().size(), 2);
    }

    void submitsThatSendNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("online");
        // The text is set without typing, so only the submit is at work. In each case the pending
        // flag must stay down too, or the search would merely be postponed.
        QTest::newRow("empty") << QString("") << true;
        QTest::newRow("one character") << QString("r") << true;
        QTest::newRow("offline") << QString("rue") << false;
    }
    void submitsThatSendNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, online);
        RequestManager::IS_ONLINE = online;
        view->text = text;
        view->submit();
        settle();
        QVERIFY(searchRequests().isEmpty());
        QVERIFY(!manager->hasUserSubmittedBeforeSuggestionResults());
    }

    void aSubmitOrATappedRowSearchesAmongTheInitialTextSearches()
    {
        const MenuItemList initial = manager->textSearches();
        // A map query replaced the controller's searches; a later tree reading, the manager's.
        results->setTextSearches(IMainResultsController::TextSearchList{textSearch("Clic", "X")});
        manager->setTextSearches({textSearch("Autre", "Y")});
        // Replacing the searches does not touch the initial ones, which remain those set in
        // init().
        QCOMPARE(manager->initialTextSearches(), initial);
        view->text = QStringLiteral("rue");
        view->submit();
        QCOMPARE(manager->textSearches(), initial);
        // The initial list has three searches and the replacement one, so the size is enough to
        // show that the controller got the initial ones back.
        QCOMPARE(results->textSearches().size(), initial.size());
        // Replaced once more, so that the tapped row has to restore the initial searches by itself
        // and does not profit from the submit.
        manager->setTextSearches({textSearch("Autre", "Y")});
        manager->retrieveSearchResultsForSuggestion(
            MultiSuggestResult::suggestion(ADDRESS, "3 rue du Parc", "3 rue du Parc", "parc"));
        QCOMPARE(manager->textSearches(), initial);
        QCOMPARE(results->latestMultiSuggestResults().size(), 1);
        settle();
        QCOMPARE(searchRequests().size(), 1);
    }

    void offlineTheStoredPointsOfEachProximitySearchAnswerInTurn_data()
    {
        QTest::addColumn<QStringList>("offlineNames");
        QTest::addColumn<QStringList>("shown");
        // No configured names means no restriction. "Vide" has no stored points and so leaves no
        // header, and "Victor Hugo" matches "parc" in neither of its texts.
        QTest::newRow("every search")
            << QStringList() << QStringList{"# Ecoles", "École du Parc", "# Ecoles primaires", "Jules Ferry"};
        // Found by its second text, shown by its first.
        QTest::newRow("named ones") << QStringList{"Ecoles primaires"} << QStringList{"# Ecoles primaires", "Jules Ferry"};
        QTest::newRow("naming none") << QStringList{"Piscines"} << QStringList();
    }
    void offlineTheStoredPointsOfEachProximitySearchAnswerInTurn()
    {
        QFETCH(QStringList, offlineNames);
        QFETCH(QStringList, shown);
        store("Ecoles", {poi("12", "École du Parc", "1 rue de l'Église"), poi("13", "Victor Hugo", "8 place")});
        store("Ecoles primaires", {poi("21", "Jules Ferry", "Parc Ouest")});
        proxModel->setProxMenuItems({proxSearch("Ecoles", {proxSearch("Ecoles primaires")}), proxSearch("Vide")});
        CapabilitiesConfig::offlinePOISearchNamesStatic = offlineNames;
        RequestManager::IS_ONLINE = false;
        view->type(QStringLiteral("parc"));
        // Offline answers come from the store and are not counted as awaited blocks.
        QCOMPARE(manager->nbTextSearchBeforeAutoSubmit(), 0);
        QTRY_COMPARE(view->shown(), shown);
        // QTRY_COMPARE stops at the first match, and an empty expectation matches immediately. The
        // extra wait gives late or repeated rows time to appear before the second comparison.
        QTest::qWait(50);
        QCOMPARE(view->shown(), shown);
        QVERIFY(suggestRequests().isEmpty());
        QVERIFY(cache->cache().isEmpty());
        // The checks below read the row after the header, which does not exist when nothing is
        // shown.
        if (shown.isEmpty())
            return;
        const MultiSuggestResult& row = view->rows.at(1);
        QVERIFY(row.srm);
        // The value is the point's name, such as "NOM12", not its displayed text.
        QCOMPARE(row.value, row.srm->name());
        // Empty but not null: the two differ for QString, and the row must carry the former.
        QVERIFY(row.searchedText.isEmpty() && !row.searchedText.isNull());
        QCOMPARE(row.srm->display2(), row.display2);
        QCOMPARE(row.srm->centerX(), 651200.0);
        QCOMPARE(row.srm->infoName(), QStringLiteral("Ecoles"));
    }

    void offlineANewTextDropsTheAnswersOfTheEarlierChain()
    {
        store("Ecoles", {poi("12", "École du Parc", "1 rue de l'Église")});
        store("Ecoles primaires", {poi("21", "Jules Ferry", "Parc Ouest")});
        proxModel->setProxMenuItems({proxSearch("Ecoles"), proxSearch("Ecoles primaires")});
        RequestManager::IS_ONLINE = false;
        view->type(QStringLiteral("parc"));
        // Typed before the "parc" lookups have run through. "parc" matches a point in both
        // searches and "jules" only one in the second, so a "# Ecoles" block would come from the
        // earlier chain.
        view->type(QStringLiteral("jules"));
        QTRY_COMPARE(view->shown(), (QStringList{"# Ecoles primaires", "Jules Ferry"}));
        QTest::qWait(50);
        QCOMPARE(view->shown(), (QStringList{"# Ecoles primaires", "Jules Ferry"}));
    }

    void withoutSearchViewTheRowsAreKeptAndTheErrorLogged()
    {
        manager->setSearchView(nullptr);
        view->type(QStringLiteral("rue"));
        QVERIFY(view->rows.isEmpty());
        // With the view detached, its events no longer serve as the way in, so the text is handed
        // to the manager directly.
        manager->takeText(QStringLiteral("rue"));
        settle();
        QVERIFY(loggedLines(DebugMessage::ERROR).contains(MultiSuggestManager::NO_SEARCH_VIEW_LOG));
        // Two headers and three suggestions for each search: the rows are still collected although
        // there is no view to show them.
        QCOMPARE(manager->latestResultSet().size(), 8);
        QVERIFY(view->rows.isEmpty());
    }
};

// Supplies the application object that the event loop needs and runs each private slot test
// between init() and cleanup(). The generated moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestMultiSuggestManager)
#include "tst_MultiSuggestManager.moc"
