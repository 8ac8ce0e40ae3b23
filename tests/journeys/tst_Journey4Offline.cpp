#include "JourneyRun.h"

#include "map/ModifGeomManager.h"
#include "map/ModifGeomMarkerManager.h"
#include "map/ModifGeomReportPopUp.h"
#include "offline/OfflineSyncManager.h"
#include "offline/OfflineSyncView.h"
#include "offline/OfflineSyncViewInnerClass0.h"
#include "protocol/BasicButton.h"
#include "protocol/SimpleConfirmPopUp.h"
#include "storage/ConnectionPool.h"

#include "FakeEditableLayer.h"

#include <QSettings>

// The network goes while the user works: offline work accepted, a parcel
// drawn offline, the program quit and started again without the network, the
// user logged in offline, then back on the network the waiting edits sent
// one at a time from their list.
class tst_Journey4Offline : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey4Offline() : JourneyRun(QStringLiteral("journey4")) {}

private:
    ModifGeomManager* edits() const { return static_cast<ModifGeomManager*>(app()->modifGeomManager); }
    SimpleConfirmPopUp* offlineQuestion() const
    {
        if (window())
            for (SimpleConfirmPopUp* popUp : window()->findChildren<SimpleConfirmPopUp*>())
                if (popUp->isVisible() && !popUp->isClosed() && popUp->alertTitle() == OfflineSyncManager::TITLE)
                    return popUp;
        return nullptr;
    }
    // A parcel drawn with three long presses, then validated.
    void drawAParcel()
    {
        tap(visibleWidget(QStringLiteral("modifGeomButton")));
        QVERIFY(waitForText(QStringLiteral("Parcelles")));
        QVERIFY(waitForIdle());
        tap(visibleTextPoint(QStringLiteral("Parcelles")));
        QVERIFY(waitFor([this] {
            return activeView<MapView>() && activeView<MapView>()->currentState() == MapView::MODIFGEOM_STATE;
        }));
        QVERIFY(waitForIdle());
        ModifGeomMarkerManager* pins = edits()->modifGeomMarkerManager();
        QVERIFY(pins);
        const int before = int(pins->addedMarkers().size());
        const QList<QPoint> corners{{120, 560}, {300, 560}, {210, 440}};
        for (int i = 0; i < corners.size(); ++i)
            holdUntil(corners[i], [&] { return int(pins->addedMarkers().size()) == before + i + 1; });
        QCOMPARE(int(pins->addedMarkers().size()), before + 3);
        shot(QStringLiteral("parcel_drawn"));
        tap(visibleWidget(QStringLiteral("validModifGeomButton")));
        QVERIFY(waitFor([this] { return edits()->reportPopUp() && edits()->reportPopUp()->leftButton()->isVisible(); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("parcel_report"));
        tap(edits()->reportPopUp()->leftButton());
        QVERIFY(waitFor([this] { return !edits()->isEditing(); }));
        QVERIFY(waitForIdle());
    }
    // The versioned validations of a parcel the server received.
    QList<FakeRequest> sentParcels() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : commands(QStringLiteral("Plugin")))
            if (request.value(QStringLiteral("PLUGIN_ACTION")) == QLatin1String("ValidateGeo"))
                found << request;
        return found;
    }
    void openPendingEdits()
    {
        openOfflineSettings();
        QVERIFY(waitForText(OfflineSyncView::TITLE));
        tap(visibleText(OfflineSyncView::TITLE));
        QVERIFY(waitFor([this] { return activeView<OfflineSyncView>() != nullptr; }));
        QVERIFY(waitForText(OfflineSyncView::SEND_ALL_LABEL));
        QVERIFY(waitForIdle());
    }

private slots:
    void init() { QSettings().remove(OfflineSyncManager::AUTO_SYNC_KEY); }
    void cleanup()
    {
        endRun();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    }

    void editsMadeOfflineAreSentOnceBackOnline()
    {
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        startServer(false);
        startClient();
        logInToTheSample();
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("online_map"));

        // The network goes: the user is asked, and works offline.
        stopServer();
        QVERIFY(waitFor([this] { return !RequestManager::IS_ONLINE && offlineQuestion(); }));
        QCOMPARE(offlineQuestion()->textContent(), OfflineSyncManager::SWITCH_TO_OFFLINE);
        shot(QStringLiteral("offline_question"));
        tap(offlineQuestion()->leftButton());
        QVERIFY(waitFor([] { return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE; }));
        QVERIFY(waitForIdle(15000));
        QVERIFY(!offlineQuestion());
        shot(QStringLiteral("offline_map"));

        drawAParcel();
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("parcel_kept"));
        QVERIFY(server()->requests().isEmpty());

        // Quit and start again, still without the network: the user logs in offline.
        quitClient();
        startClient();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("ApplicationPickerView"); }));
        QVERIFY(waitForIdle());
        QWidget* row = nullptr;
        QVERIFY(waitFor([&] {
            for (IconItemRenderer* r : window()->findChildren<IconItemRenderer*>())
                if (r->isVisible() && r->labelText().contains(QStringLiteral("127.0.0.1")))
                    row = r;
            for (IconItemRenderer* r : window()->findChildren<IconItemRenderer*>())
                if (!row && r->isVisible() && r->messageText().contains(applicationUrl()))
                    row = r;
            return row != nullptr;
        }));
        shot(QStringLiteral("list_after_restart"));
        tap(row);
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("LoginView"); }));
        QVERIFY(waitForIdle());
        QVERIFY(waitForText(QStringLiteral("Se connecter")));
        shot(QStringLiteral("offline_login"));
        tap(visibleText(QStringLiteral("Se connecter")));
        // The new start finds no network either: asked again, offline again.
        QVERIFY(waitFor([this] { return offlineQuestion() || activeViewId() == QLatin1String("MapView"); }));
        if (offlineQuestion()) {
            shot(QStringLiteral("offline_question_again"));
            tap(offlineQuestion()->leftButton());
        }
        if (!waitFor([this] { return activeViewId() == QLatin1String("MapView"); }))
            shot(QStringLiteral("no_offline_map"));
        QVERIFY(activeViewId() == QLatin1String("MapView"));
        QVERIFY(waitForIdle(15000));
        QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
        shot(QStringLiteral("offline_after_restart"));
        QVERIFY(server()->requests().isEmpty());

        // The network comes back: the waiting parcel is sent from its list.
        restartServer();
        QVERIFY(waitFor([] { return RequestManager::IS_ONLINE; }));
        QVERIFY(waitForIdle());
        openPendingEdits();
        if (QTest::currentTestFailed())
            return;
        auto* pending = activeView<OfflineSyncView>();
        QVERIFY(waitFor([pending] { return pending->items().size() == 1; }));
        shot(QStringLiteral("pending_list"));
        QWidget* first = pending->rowAt(0);
        QVERIFY(first);
        tap(first->mapTo(window(), QPoint(10, first->height() / 2)));
        QVERIFY(waitFor([pending] { return pending->selectedIndex() == 0 && pending->sendButton()->isEnabled(); }));
        tap(pending->sendButton());
        QVERIFY(waitFor([this] { return !sentParcels().isEmpty(); }));
        QVERIFY(waitFor([pending] { return pending->items().isEmpty(); }, 15000));
        QVERIFY(waitForIdle());
        QVERIFY(waitForText(OfflineSyncView::EMPTY_LABEL));
        shot(QStringLiteral("pending_sent"));
        QTest::qWait(300);
        // The server got the parcel once, as geometry text.
        const QList<FakeRequest> sent = sentParcels();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(QStringLiteral("name")), QStringLiteral("Parcelles"));
        QList<FakeEditableLayer::Item> added;
        QVERIFY(FakeEditableLayer::parseGeometryText(sent.first().value(QStringLiteral("ADDED")), &added));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().shape.type, int(FakeEditableLayer::POLYGON));
        QVERIFY(commands(QStringLiteral("EditionTool")).isEmpty());
    }
};

JOURNEY_MAIN(tst_Journey4Offline)
#include "tst_Journey4Offline.moc"
