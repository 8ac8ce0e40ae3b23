/*
 * Drives the running client through its search field and checks both ends: the rows of the
 * suggestion list and the requests the fake server recorded. Each test starts a fresh run up to
 * the map, enters the search state, sets text and then polls with waitFor, because suggestions and
 * searches arrive later through the event loop. Two static settings, the typing delay and the
 * online flag, outlive a run and are therefore put back.
 */
#include "../map/SampleClientRunTest.h"

#include "infosheet/sheet/InfoSheetInstaller.h"
#include "map/search/MultiSuggestResultIR.h"
#include "search/search/MultiSuggestManager.h"
#include "search/search/SearchInstaller.h"
#include "storage/stores/POIPersistorMaster.h"

#include "FakeSuggestions.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// The running client with the sample application: the map screen's search
// field proposes the sample's addresses while the user types, and a submit
// sends them as a text search whose results come back on the map; offline
// the stored points of the proximity searches are proposed.
class tst_SuggestClientRun : public SampleClientRunTest {
    Q_OBJECT

    QStringList listed() const
    {
        // Header rows get the prefix "# ", so comparing one string list checks the texts, their
        // order and which rows are headings.
        QStringList rows;
        QListWidget* list = m_run->mapView()->suggestList();
        for (int i = 0; i < list->count(); ++i)
            rows << (list->item(i)->data(MultiSuggestResultIR::HEADER_ROLE).toBool() ? QStringLiteral("# ")
                                                                                      : QString())
                        + list->item(i)->text();
        return rows;
    }

    // The text searches sent, leaving out the proximity searches of the map.
    QList<FakeRequest> addressSearches() const
    {
        // Both kinds of search arrive under the same command, so the NAME= part of the ACTION
        // value is what tells them apart.
        QList<FakeRequest> out;
        for (const FakeRequest& request : m_server->commands(QStringLiteral("Recherche")))
            if (request.value("ACTION").contains(QStringLiteral("NAME=") + FakeSuggestions::ADDRESS_SEARCH))
                out << request;
        return out;
    }

private slots:
    void init()
    {
        // The delay is static and keeps its value between runs, hence the return to TYPING_TIMER
        // in cleanup().
        MapView::typingDelay = 10;
        setUpRun(false);
        runToMap([](OrvikMobileGP& application) {
            InfoSheetInstaller::install(application);
            SearchInstaller::install(application);
        });
    }
    void cleanup()
    {
        tearDownRun();
        MapView::typingDelay = MapView::TYPING_TIMER;
    }

    void typingProposesTheSampleAddressesAndASubmitSearchesThem()
    {
        MapView* view = m_run->mapView();
        QVERIFY(view);
        // The tree's text search reached the manager: the search button is offered.
        QVERIFY(view->isContentVisible(view->searchButton()));
        // The cast is not checked at run time: it holds only while the application's manager
        // really is a MultiSuggestManager.
        auto* manager = static_cast<MultiSuggestManager*>(m_run->app->multiSuggestManager);
        QCOMPARE(manager->searchView(), static_cast<ISearchView*>(view));
        view->enterSearchState();
        // The three texts are set without returning to the event loop, so no timer can fire
        // between them and a single request, for "rue", is expected.
        for (const QString& text : {QStringLiteral("r"), QStringLiteral("ru"), QStringLiteral("rue")})
            view->searchField()->setText(text);
        QVERIFY(MapClientRun::waitFor([this] { return !listed().isEmpty(); }));
        QCOMPARE(listed(), (QStringList{"# Adresse", "1 rue de l'Église", "3 rue du Parc", "5 rue des Écoles"}));
        // One request, for the last text only.
        const QList<FakeRequest> asked = m_server->commands(QStringLiteral("SuggestContent"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().value(FakeSuggestions::ADDRESS_FILTER), QStringLiteral("rue"));

        QTest::keyClick(view->searchField(), Qt::Key_Return);
        QVERIFY(MapClientRun::waitFor([this] { return !addressSearches().isEmpty(); }));
        const FakeRequest search = addressSearches().first();
        // The filter occurs once per proposed address, so the pairs are walked to collect every
        // value. The heading "Adresse" must not be among them.
        QStringList values;
        for (const auto& pair : search.pairs)
            if (pair.first == FakeSuggestions::ADDRESS_FILTER)
                values << pair.second;
        QCOMPARE(values, (QStringList{"1 rue de l'Église", "3 rue du Parc", "5 rue des Écoles"}));
        // The schools found come back as the search's markers.
        QVERIFY(MapClientRun::waitFor([view] { return view->searchResultPoint().has_value(); }));
    }

    void aTappedAddressIsSearchedAlone()
    {
        MapView* view = m_run->mapView();
        view->enterSearchState();
        view->searchField()->setText(QStringLiteral("parc"));
        // Two rows are the heading and the one address matching "parc", which makes item(1) the
        // address.
        QVERIFY(MapClientRun::waitFor([this] { return listed().size() == 2; }));
        QListWidget* list = view->suggestList();
        // Item views take mouse events on their viewport, and visualItemRect() gives viewport
        // coordinates, so the click has to go there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(MapClientRun::waitFor([this] { return !addressSearches().isEmpty(); }));
        const FakeRequest search = addressSearches().first();
        QCOMPARE(search.value(FakeSuggestions::ADDRESS_FILTER), QStringLiteral("3 rue du Parc"));
    }

    void offlineTheStoredSchoolsOfTheProximitySearchesAreProposed()
    {
        auto school = std::make_shared<SearchResultModel>();
        school->setChampGeo(QStringLiteral("12"));
        school->setName(QStringLiteral("12"));
        school->setDisplay1(QStringLiteral("École Jules Ferry"));
        school->setDisplay2(QStringLiteral("1 rue de l'Église"));
        school->setInfoName(QStringLiteral("Ecoles"));
        // The name given here comes back as the heading "# Ecoles", with the first display line as
        // the row below it.
        m_run->app->poiPersistorMaster->putPOI(QStringLiteral("Ecoles"), {school});
        RequestManager::IS_ONLINE = false;
        MapView* view = m_run->mapView();
        view->enterSearchState();
        // Typed again until the store has written the school.
        QVERIFY(MapClientRun::waitFor([this, view] {
            // Setting an unchanged text emits no textChanged. Switching between "jules" and
            // "Jules" makes each attempt a real change, while both are expected to find "École
            // Jules Ferry".
            view->searchField()->setText(view->searchField()->text() == QLatin1String("jules") ? "Jules" : "jules");
            return MapClientRun::waitFor([this] { return !listed().isEmpty(); }, 200);
        }));
        QCOMPARE(listed(), (QStringList{"# Ecoles", "École Jules Ferry"}));
        // With the flag off, the proposals must have come without any suggestion request to the
        // server.
        QVERIFY(m_server->commands(QStringLiteral("SuggestContent")).isEmpty());
        RequestManager::IS_ONLINE = true;
    }
};

QTEST_MAIN(tst_SuggestClientRun)
#include "tst_SuggestClientRun.moc"
