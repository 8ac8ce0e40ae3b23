/*
 * Runs one long scenario against the client and a test server, each step starting from the screen
 * and the storage the previous one left. Small polled getters read the package row's text, the
 * open question, the school markers and the school store, while the helpers that tap wait on those
 * getters before going on. Results are checked in several places: the text on screen, files in the
 * offline folder, the requests the server recorded and the keys left in the database.
 * ConnectionPool::CONNECTION_POOL_TYPE is static state shared with the client, so it is set before
 * the start and put back after the run.
 */
#include "JourneyRun.h"

#include "app/widgets/IconItemRenderer.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MultiMarkerManager.h"
#include "offline/OfflineData.h"
#include "offline/OfflineDatasView.h"
#include "offline/StorageManagementView.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StorageEnvironment.h"

#include "FakeOfflinePackage.h"
#include "FakeProxSearches.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

// The sample's offline package downloaded from the settings, with its
// progress shown, the map worked on from it without the network, then the
// package removed and its data emptied from the storage management.
class tst_Journey5OfflinePackage : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey5OfflinePackage() : JourneyRun(QStringLiteral("journey5")) {}

private:
    // What the package's row says under its name.
    QString packageState() const
    {
        // findChildren also returns hidden widgets, hence the isVisible test. With no window or no
        // such row the result is a null string, which pollers read as "not there yet".
        if (window())
            for (IconItemRenderer* row : window()->findChildren<IconItemRenderer*>())
                if (row->isVisible() && row->labelText() == FakeOfflinePackage::LABEL)
                    return row->messageText();
        return QString();
    }
    // A pop-up already closed but still visible is skipped, so an answered question is not taken
    // for the next one. The storage management's question is found here too, by the same title.
    SimpleConfirmPopUp* question() const
    {
        if (window())
            for (SimpleConfirmPopUp* popUp : window()->findChildren<SimpleConfirmPopUp*>())
                if (popUp->isVisible() && !popUp->isClosed() && popUp->alertTitle() == OfflineDatasView::CONFIRM_TITLE)
                    return popUp;
        return nullptr;
    }
    // The question on the package answered yes.
    void confirm(const QString& text, const QString& step)
    {
        // The question is looked up afresh at each use rather than kept in a pointer across the
        // tap, since answering it makes it go away.
        QVERIFY(waitFor([this] { return question() != nullptr; }));
        QCOMPARE(question()->textContent(), text);
        shot(step);
        tap(question()->leftButton());
        QVERIFY(waitFor([this] { return question() == nullptr; }));
    }
    // A layer that does not exist yet counts as 0 markers, so this can be polled before the map
    // has built it.
    int schoolMarkers() const
    {
        auto* set = dynamic_cast<MarkerManagerBase*>(app()->multiMarkerManager->markerManager(FakeProxSearches::SCHOOLS));
        return set ? int(set->getMarkers().size()) : 0;
    }
    POIPersistor* schoolStore() const
    {
        for (const QPointer<POIPersistor>& store : app()->poiPersistorMaster->getPOIList())
            if (store && store->searchName() == FakeProxSearches::SCHOOLS)
                return store;
        return nullptr;
    }
    static QDir offlineFolder()
    {
        // cleanPath collapses doubled separators: a root of "/docs/" would otherwise give
        // "/docs//" before the application's prefix.
        return QDir(QDir::cleanPath(StorageEnvironment::documentsRoot() + QLatin1Char('/')
                                    + PersistorBase::PREFIX_APPNAME + QLatin1Char('/') + ConnectionPool::OFFLINE));
    }
    // Needs the offline settings on screen. The row's text is waited for as well as the view,
    // because the view can be active before its rows are filled.
    void openPackages()
    {
        tap(visibleText(QStringLiteral("Données hors-ligne")));
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("OfflineDatasView"); }));
        QVERIFY(waitFor([this] { return !packageState().isEmpty(); }));
        QVERIFY(waitForIdle());
    }

private slots:
    // QtTest calls this after a failed test too, so a run stopped halfway does not leave the pool
    // type on OFFLINE.
    void cleanup()
    {
        endRun();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    }

    void packageDownloadedWorkedOnAndRemoved()
    {
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        startServer();
        startClient();
        logInToTheSample();
        // A failed QVERIFY returns only from the helper it stands in, so the caller has to check
        // and stop by itself.
        if (QTest::currentTestFailed())
            return;
        openOfflineSettings();
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("offline_settings"));
        openPackages();
        if (QTest::currentTestFailed())
            return;
        const QString size = FakeOfflinePackage::sizeText();
        // With a size text of "12 Mo" the row must read "Non téléchargé (12 Mo)".
        QCOMPARE(packageState(), QStringLiteral("Non téléchargé (") + size + QLatin1Char(')'));
        shot(QStringLiteral("packages"));

        // Small paced chunks: the download lasts long enough to be seen.
        server()->setChunkSize(512);
        server()->setChunkInterval(25);
        tap(visibleTextPoint(FakeOfflinePackage::LABEL));
        confirm(OfflineDatasView::DOWNLOAD_QUESTION.arg(size), QStringLiteral("download_question"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([this] { return packageState().startsWith(QStringLiteral("Téléchargement en cours : ")); }));
        shot(QStringLiteral("downloading"));
        // The longer timeout leaves room for the paced chunks.
        QVERIFY(waitFor([this, &size] { return packageState() == QStringLiteral("Téléchargé (") + size + u')'; },
                        30000));
        shot(QStringLiteral("downloaded"));
        // QFileInfo::size() is 0 for a missing file, so this one test covers both absent and empty
        // databases.
        for (const QString& file : FakeOfflinePackage::databaseFiles())
            QVERIFY2(QFileInfo(offlineFolder().filePath(file)).size() > 0, qPrintable(file));
        // Pacing ends here, so that later answers are not slowed.
        server()->setChunkInterval(0);

        // Offline work switched on, then the network goes.
        pressBack();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("OfflineSettingsView"); }));
        QCheckBox* offline = nullptr;
        for (QCheckBox* box : window()->findChildren<QCheckBox*>())
            if (box->isVisible() && box->text() == QStringLiteral("Travailler avec les données hors-ligne"))
                offline = box;
        QVERIFY(offline);
        // Cleared before going offline: proximity requests from the online map would otherwise
        // fail the checks further down.
        server()->clearRequests();
        tap(offline);
        QVERIFY(waitFor([] { return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE; }));
        QVERIFY(waitForIdle());
        QVERIFY(offline->isChecked());
        shot(QStringLiteral("offline_on"));
        stopServer();
        pressBack();
        pressBack();
        // Two steps back: the settings' parent screen, then the map.
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("MapView"); }));
        QVERIFY(waitForIdle());
        // The client must have noticed the loss first, so that the markers counted next are seen
        // with the network known to be gone.
        QVERIFY(waitFor([] { return !RequestManager::IS_ONLINE; }));
        // The map's schools come from the package, none asked of the server.
        QVERIFY(waitFor([this] { return schoolMarkers() > 0; }, 15000));
        shot(QStringLiteral("offline_map"));
        QVERIFY(FakeProxSearches::proximityRequests(*server()).isEmpty());
        QVERIFY(std::none_of(recordBeforeStop().cbegin(), recordBeforeStop().cend(), &FakeProxSearches::isProximityRequest));

        // The package removed: its row offers it again, then the storage
        // management empties what it left in the offline databases.
        restartServer();
        QVERIFY(waitFor([] { return RequestManager::IS_ONLINE; }));
        openOfflineSettings();
        if (QTest::currentTestFailed())
            return;
        openPackages();
        if (QTest::currentTestFailed())
            return;
        // The same tap as for the download; on a downloaded package it raises the removal question
        // instead.
        tap(visibleTextPoint(FakeOfflinePackage::LABEL));
        confirm(OfflineDatasView::REMOVE_QUESTION, QStringLiteral("remove_question"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([this, &size] { return packageState() == QStringLiteral("Non téléchargé (") + size + u')'; }));
        shot(QStringLiteral("removed"));
        QVERIFY(!QFileInfo::exists(offlineFolder().filePath(OfflineData::APPLICATION_ZIP)));
        pressBack();
        pressBack();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("ParametersView"); }));
        tap(visibleText(QStringLiteral("Gestion du stockage")));
        auto* storage = activeView<StorageManagementView>();
        // The view may not be active right after the tap, so the pointer is read again at each
        // poll and ends on the view whose rows are loaded.
        QVERIFY(waitFor([&storage, this] { return (storage = activeView<StorageManagementView>()) && !storage->rows().isEmpty(); }));
        QVERIFY(waitForText(QStringLiteral("Points d'intérêt")));
        shot(QStringLiteral("storage"));
        tap(visibleText(StorageManagementView::EMPTY_ALL_LABEL));
        confirm(StorageManagementView::CONFIRM_ALL, QStringLiteral("storage_question"));
        if (QTest::currentTestFailed())
            return;
        // Emptying goes on after the question closes; the keys are read once it has ended.
        QVERIFY(waitFor([storage] { return !storage->isEmptying(); }, 15000));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("storage_emptied"));
        // The store must exist as well as be empty, otherwise a missing store would pass for an
        // emptied one.
        QVERIFY(waitFor([this] { return schoolStore() && schoolStore()->keysInDB().isEmpty(); }));
    }
};

JOURNEY_MAIN(tst_Journey5OfflinePackage)
#include "tst_Journey5OfflinePackage.moc"
