/*
 * Plays the user's taps against a local test server and reads the outcome from the row texts, the
 * files in the offline folder and the requests the server recorded. The listing, the transfer and
 * the reloads finish later in the event loop, so the helpers and tests poll with waitFor instead
 * of checking at once. Tests slow the server's chunks or close it to catch the client in the
 * middle of a transfer. Every test has its own run and downloads the package itself.
 */
#include "../app/Screenshots.h"
#include "OfflineClientRunTest.h"

#include "app/widgets/IconItemRenderer.h"
#include "app/widgets/ItemList.h"
#include "app/shell/MobileConstants.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MultiMarkerManager.h"
#include "offline/OfflineData.h"
#include "offline/OfflineDataManager.h"
#include "offline/OfflineDatasView.h"
#include "offline/OfflineSettingsView.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/ProgressEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/SearchResultModel.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/QueuedPersistor.h"

#include "FakeInfoSheets.h"
#include "FakeOfflinePackage.h"
#include "FakeProxSearches.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The running client with the sample application: the sample's offline
// package is listed on the packages screen, downloaded with its progress and
// unpacked, and once the user works offline the map's points of interest and
// the sheets come from its databases.
class tst_OfflinePackageRun : public OfflineClientRunTest {
    Q_OBJECT

    OfflineDatasView* openPackages()
    {
        // Null when another view is active after the navigation, so callers check the result
        // before using it.
        auto* screen = qobject_cast<OfflineDatasView*>(goToView(MobileConstants::OFFLINE_DATAS_VIEW));
        // The list fills after the view opens; without this wait a caller's packages().first()
        // could run on an empty list.
        if (screen)
            MapClientRun::waitFor([screen] { return !screen->packages().isEmpty(); });
        return screen;
    }
    // Label and message joined as "label | message", so one comparison covers both texts of the
    // row. Empty when the row has no renderer yet.
    static QString rowText(OfflineDatasView* screen, int row)
    {
        IconItemRenderer* renderer = screen->list()->row(row);
        return renderer ? renderer->labelText() + QStringLiteral(" | ") + renderer->messageText() : QString();
    }
    void answerQuestion(bool ok)
    {
        // Exactly one question may be open, otherwise the click could answer the wrong one. The
        // left button accepts and the right one declines.
        const QList<SimpleConfirmPopUp*> open = questions(OfflineDatasView::CONFIRM_TITLE);
        QCOMPARE(open.size(), 1);
        (ok ? open.first()->leftButton() : open.first()->rightButton())->click();
        // Waiting for the popup to go keeps a later count of open questions from including this
        // one.
        QVERIFY(MapClientRun::waitFor([this] { return questions(OfflineDatasView::CONFIRM_TITLE).isEmpty(); }));
    }
    int schoolMarkers() const
    {
        // A layer with no marker manager, or one of another type, counts as 0 markers, so callers
        // can poll this before the layer exists.
        auto* set = dynamic_cast<MarkerManagerBase*>(
            m_run->app->multiMarkerManager->markerManager(FakeProxSearches::SCHOOLS));
        return set ? int(set->getMarkers().size()) : 0;
    }
    POIPersistor* schoolStore() const
    {
        // The guarded pointers turn null when a store is destroyed, hence the check before the
        // name is read. Callers look the store up again on each poll rather than keep the pointer.
        for (const QPointer<POIPersistor>& store : m_run->app->poiPersistorMaster->getPOIList())
            if (store && store->searchName() == FakeProxSearches::SCHOOLS)
                return store;
        return nullptr;
    }
    void downloadSamplePackage(OfflineDatasView* screen)
    {
        // The shared pointer is copied into the wait below, so the package outlives any change of
        // the screen's list. The transfer gets up to 30 seconds.
        const OfflineDataPtr package = screen->packages().first();
        screen->onPackageTapped(package);
        answerQuestion(true);
        QVERIFY(MapClientRun::waitFor([package] { return package->state() == OfflineDataState::DOWNLOADED; }, 30000));
    }

private slots:
    void init() { setUpOfflineRun(); }
    void cleanup() { tearDownOfflineRun(); }

    void samplePackageIsDownloadedWithProgressAndUnpacked()
    {
        OfflineDatasView* screen = openPackages();
        QVERIFY(screen);
        // An empty archive would make the size texts and the transfer below meaningless, so this
        // is checked first.
        QVERIFY(!FakeOfflinePackage::zip().isEmpty());
        QCOMPARE(screen->packages().size(), 1);
        const OfflineDataPtr package = screen->packages().first();
        QCOMPARE(package->type, OfflineDataType::DATA);
        QCOMPARE(package->zip, m_server->url(FakeOfflinePackage::PATH).toString());
        QCOMPARE(rowText(screen, 0),
                 FakeOfflinePackage::LABEL + QStringLiteral(" | Non téléchargé (") + FakeOfflinePackage::sizeText()
                     + QLatin1Char(')'));
        QVERIFY(!writeScreenshot(&m_run->window, QStringLiteral("offline_package_list")).isEmpty());

        // Small paced chunks: the transfer takes long enough for its progress to show.
        m_server->setChunkSize(512);
        m_server->setChunkInterval(25);
        // Filled by the progress listener in order of arrival, which lets the checks below look at
        // both the middle and the end of the transfer.
        QList<int> percents;
        screen->onPackageTapped(package);
        QCOMPARE(questions(OfflineDatasView::CONFIRM_TITLE).first()->textContent(),
                 OfflineDatasView::DOWNLOAD_QUESTION.arg(FakeOfflinePackage::sizeText()));
        package->addEventListener(ProgressEvent::PROGRESS, screen, [&percents](Event& event) {
            // A total of 0 is skipped, as it would divide by zero. The division rounds down: 1023
            // of 1024 bytes gives 99, so 100 appears only once everything has arrived.
            const auto& progress = static_cast<ProgressEvent&>(event);
            if (progress.bytesTotal() > 0)
                percents << int(progress.bytesLoaded() * 100 / progress.bytesTotal());
        });
        // The listener is attached before the answer, because accepting starts the transfer and
        // the first progress events would otherwise be missed.
        answerQuestion(true);
        QVERIFY(MapClientRun::waitFor([&percents] { return !percents.isEmpty(); }));
        // Proves that the row text and the screenshot below are taken while the transfer is still
        // running.
        QVERIFY(percents.last() < 100);
        QVERIFY(rowText(screen, 0).contains(QStringLiteral("Téléchargement en cours : ")));
        QVERIFY(!writeScreenshot(&m_run->window, QStringLiteral("offline_package_downloading")).isEmpty());

        QVERIFY(MapClientRun::waitFor([package] { return package->state() == OfflineDataState::DOWNLOADED; }, 30000));
        QVERIFY(percents.size() > 2);
        // Progress may repeat a percentage but never fall back: 10, 10, 25 passes, 25, 10 does
        // not.
        QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
        QCOMPARE(percents.last(), 100);
        QCOMPARE(rowText(screen, 0), FakeOfflinePackage::LABEL + QStringLiteral(" | Téléchargé (")
                                         + FakeOfflinePackage::sizeText() + QLatin1Char(')'));
        // The databases lie directly in the offline folder, beside the marker.
        const QDir offline(modeFolder(ConnectionPool::OFFLINE));
        // A size above 0 also rules out files that were created but never filled, and a missing
        // file has size 0.
        for (const QString& file : FakeOfflinePackage::databaseFiles())
            QVERIFY2(QFileInfo(offline.filePath(file)).size() > 0, qPrintable(file));
        QVERIFY(QFileInfo::exists(offline.filePath(OfflineData::APPLICATION_ZIP)));

        // A new opening finds it downloaded from the folder alone.
        m_run->app->viewNavigator()->popView();
        screen = openPackages();
        QVERIFY(screen);
        // The state is compared right after opening, with no tap and no transfer in between.
        QCOMPARE(screen->packages().first()->state(), OfflineDataState::DOWNLOADED);
    }

    // Closes the server after the first progress event, so the failure hits a transfer under way
    // and not one that never began.
    void networkLostDuringTheDownloadLeavesNoPackage()
    {
        OfflineDatasView* screen = openPackages();
        QVERIFY(screen);
        const OfflineDataPtr package = screen->packages().first();
        // The same slow pace as in the download test leaves time to close the server before the
        // last chunk.
        m_server->setChunkSize(512);
        m_server->setChunkInterval(25);
        bool failed = false;
        package->addEventListener(LoaderEvent::IO_ERROR_EVENT, screen, [&failed](Event&) { failed = true; });
        bool progressed = false;
        package->addEventListener(ProgressEvent::PROGRESS, screen, [&progressed](Event&) { progressed = true; });
        screen->onPackageTapped(package);
        answerQuestion(true);
        QVERIFY(MapClientRun::waitFor([&progressed] { return progressed; }));

        // Read before closing, because the server must come back on the same port: the package's
        // zip address contains it.
        const quint16 port = m_server->port();
        m_server->close();
        QVERIFY(MapClientRun::waitFor([&failed] { return failed; }));
        // Back to AVAILABLE, the state from which the second tap below can start the download
        // again.
        QCOMPARE(package->state(), OfflineDataState::AVAILABLE);
        const QDir offline(modeFolder(ConnectionPool::OFFLINE));
        // Neither the marker nor any database may remain, since a leftover marker could pass for a
        // finished download at the next opening.
        QVERIFY(!QFileInfo::exists(offline.filePath(OfflineData::APPLICATION_ZIP)));
        for (const QString& file : FakeOfflinePackage::databaseFiles())
            QVERIFY2(!QFileInfo::exists(offline.filePath(file)), qPrintable(file));

        // Back on the network, the same row downloads it whole.
        QVERIFY(m_server->listen(port));
        // The client notices the return on its own schedule, so the tap waits until it counts
        // itself online.
        QVERIFY(MapClientRun::waitFor([] { return RequestManager::IS_ONLINE; }));
        // No more pause between chunks: only the result matters this time.
        m_server->setChunkInterval(0);
        screen->onPackageTapped(package);
        answerQuestion(true);
        QVERIFY(MapClientRun::waitFor([package] { return package->state() == OfflineDataState::DOWNLOADED; }, 30000));
        for (const QString& file : FakeOfflinePackage::databaseFiles())
            QVERIFY2(QFileInfo(offline.filePath(file)).size() > 0, qPrintable(file));
    }

    void offlineWorkReadsTheDownloadedPackage()
    {
        OfflineDatasView* screen = openPackages();
        QVERIFY(screen);
        downloadSamplePackage(screen);
        m_run->app->viewNavigator()->popView();

        // The user switches in the offline settings, the network still there.
        auto* settings = qobject_cast<OfflineSettingsView*>(goToView(MobileConstants::OFFLINE_SETTINGS_VIEW));
        QVERIFY(settings);
        // Forgets the requests made so far, so that the checks for proximity searches and GetInfo
        // below count only what is sent from the switch onwards.
        m_server->clearRequests();
        settings->offlineCheckBox()->click();
        // Compared without waiting: the click must change the type before it returns.
        QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
        QVERIFY(MapClientRun::waitFor([this] { return idle(); }));
        m_run->app->viewNavigator()->popView();

        // The points of interest come back from the package's store, none from the server.
        QVERIFY(MapClientRun::waitFor([this] {
            // The folder alone would not be enough, as the keys load later; the full number of
            // schools shows that the package's content has been read.
            return schoolStore() && folderOf(schoolStore()) == modeFolder(ConnectionPool::OFFLINE)
                   && schoolStore()->keysInDB().size() == FakeProxSearches::schools(FakeProxSearches::SCHOOLS).size();
        }));
        QVERIFY(MapClientRun::waitFor([this] { return schoolMarkers() > 0; }, 15000));
        QVERIFY(FakeProxSearches::proximityRequests(*m_server).isEmpty());
        // The base map's tiles are the package's too.
        const QPointer<PersistorBase> tiles = PersistorBase::allPersistorInstance().value(
            QStringLiteral("tile_") + FakeOfflinePackage::TILE_LAYER + QStringLiteral("||images"));
        // Stores are registered as "database||table", here the image table of the sample tile
        // layer.
        QVERIFY(tiles);
        QCOMPARE(folderOf(tiles), modeFolder(ConnectionPool::OFFLINE));
        // The key "a_0_0" has to come from the tile database, and it is polled because the keys
        // may load after the folder has changed.
        QVERIFY(MapClientRun::waitFor([&tiles] {
            auto* store = qobject_cast<QueuedPersistor*>(tiles.data());
            return store && store->keysInDB().contains(QStringLiteral("a_0_0"));
        }));

        // Then the network goes: the map goes on with the package alone.
        m_server->close();
        QVERIFY(MapClientRun::waitFor([] { return !RequestManager::IS_ONLINE; }));
        QVERIFY(MapClientRun::waitFor([this] { return idle(); }));
        // Markers already on the map must stay when the connection drops.
        QVERIFY(schoolMarkers() > 0);
        QTest::qWait(300);
        QVERIFY(!writeScreenshot(&m_run->window, QStringLiteral("offline_package_offline_map")).isEmpty());

        // A school's sheet opens from the package, the server not asked.
        auto school = std::make_shared<SearchResultModel>();
        // Layer and key are what identify the sheet to open; the display text is the school's
        // name, which the edit form is later expected to hold.
        school->setInfoName(FakeInfoSheets::SCHOOLS);
        school->setChampGeo(QStringLiteral("12"));
        school->setDisplay1(QStringLiteral("École Jules Ferry"));
        goToView(MobileConstants::INFOSHEET_VIEW, QVariant::fromValue(school));
        // The active view is fetched anew on each poll and may have no sheet content yet. The
        // school's code may sit in a label or in a line edit, so both are searched.
        QVERIFY(MapClientRun::waitFor([this] {
            auto* sheet = qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
            if (!sheet || !sheet->ficheInfo())
                return false;
            const auto labels = sheet->ficheInfo()->findChildren<QLabel*>();
            const auto edits = sheet->ficheInfo()->findChildren<QLineEdit*>();
            return std::any_of(labels.begin(), labels.end(),
                               [](QLabel* l) { return l->text().contains(QStringLiteral("0750012A")); })
                   || std::any_of(edits.begin(), edits.end(),
                                  [](QLineEdit* e) { return e->text().contains(QStringLiteral("0750012A")); });
        }));
        QVERIFY(m_server->commands(QStringLiteral("GetInfo")).isEmpty());
        QVERIFY(MapClientRun::waitFor([this] { return idle(); }));
        QVERIFY(!writeScreenshot(&m_run->window, QStringLiteral("offline_package_offline_sheet")).isEmpty());

        // Its edit form is the package's too.
        auto* sheet = qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
        // Looked up again because the pointer in the wait above was local to its lambda.
        QVERIFY(sheet && sheet->editionButton());
        sheet->editionButton()->click();
        QVERIFY(MapClientRun::waitFor([this] {
            auto* shown = qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
            // A visible validation button tells the edit form from the plain sheet, which the same
            // view class shows.
            if (!shown || !shown->ficheInfo() || !shown->validButton() || !shown->validButton()->isVisible())
                return false;
            const auto edits = shown->ficheInfo()->findChildren<QLineEdit*>();
            // Finding the name is not enough: the field must also accept typing, so a disabled or
            // read-only one does not count.
            return std::any_of(edits.begin(), edits.end(), [](QLineEdit* e) {
                return e->isEnabled() && !e->isReadOnly() && e->text() == QStringLiteral("École Jules Ferry");
            });
        }));
        // Still none since the requests were cleared, so neither the sheet nor its form was asked
        // of the server.
        QVERIFY(m_server->commands(QStringLiteral("GetInfo")).isEmpty());
    }
};

QTEST_MAIN(tst_OfflinePackageRun)
#include "tst_OfflinePackageRun.moc"
