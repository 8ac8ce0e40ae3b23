/*
 * Takes a client through the loss and return of its server and checks that a sheet edit and a
 * drawn parcel, both made in between, reach the server once each. The helpers make the edits on
 * the device; after a restart they are sent from the OfflineSyncView list, then compared with the
 * requests received and the records the server holds. Two static values steer the run:
 * RequestManager::IS_ONLINE follows the network, ConnectionPool::CONNECTION_POOL_TYPE the mode of
 * work, and they change at different moments. The package must be downloaded before the server
 * stops, since the offline sheet is read from it.
 */
#include "JourneyRun.h"
#include "MapSteps.h"
#include "SheetJourney.h"

#include "app/screens/ParametersView.h"
#include "infosheet/sheet/FicheInfoManagerBase.h"

#include "map/markers/IMarker.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "map/markers/MultiMarkerManager.h"
#include "offline/OfflineSettingsView.h"
#include "offline/OfflineSyncManager.h"
#include "offline/OfflineSyncView.h"
#include "offline/PendingEditRow.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "storage/sql/ConnectionPool.h"

#include "FakeEditableLayer.h"

#include <QCheckBox>
#include <QSettings>

// The network goes while the user works: offline work accepted on the
// package downloaded before, a school's sheet edited and a parcel drawn
// offline, the program quit and started again without the network, the
// user logged in offline, then back on the network the waiting edits sent
// one at a time from their list.
class tst_Journey4Offline : public JourneyRun, public SheetJourney {
    Q_OBJECT
public:
    // Bases are constructed in the order of the class line, so JourneyRun is complete before
    // SheetJourney receives the reference to it.
    tst_Journey4Offline() : JourneyRun(QStringLiteral("journey4")), SheetJourney(static_cast<JourneyRun&>(*this)) {}

private:
    ModifGeomManager* edits() const { return static_cast<ModifGeomManager*>(app()->modifGeomManager); }
    // Gives the first open pop-up with the offline title, or null when there is none or no window,
    // so it serves both as a condition to wait for and as the target of a tap. The title alone is
    // matched; the caller checks the text where it matters.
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
        // Must start on the map, where this button is. A failed QVERIFY leaves only this helper,
        // so the caller has to look at currentTestFailed() afterwards.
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
        // Each press waits for its own pin before the next one starts: with two pins there before,
        // the counts awaited are 3, 4 and 5.
        for (int i = 0; i < corners.size(); ++i)
            holdUntil(corners[i], [&] { return int(pins->addedMarkers().size()) == before + i + 1; });
        QCOMPARE(int(pins->addedMarkers().size()), before + 3);
        shot(QStringLiteral("parcel_drawn"));
        tap(visibleWidget(QStringLiteral("validModifGeomButton")));
        QVERIFY(waitFor([this] { return edits()->reportPopUp() && edits()->reportPopUp()->leftButton()->isVisible(); }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("parcel_report"));
        tap(edits()->reportPopUp()->leftButton());
        // No request is awaited, as the server is stopped when this runs; the end of editing is
        // the sign that the parcel was accepted.
        QVERIFY(waitFor([this] { return !edits()->isEditing(); }));
        QVERIFY(waitForIdle());
    }
    // School 12's sheet from the package, its name changed and saved on the device.
    void editASchoolOffline()
    {
        MapSteps::openSchoolFromMarker(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([this] { return row(QStringLiteral("NOM")) != nullptr; }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("sheet_offline"));
        startEditing();
        if (QTest::currentTestFailed())
            return;
        // The edit form shows its fields a moment after it opens.
        QVERIFY(waitFor([this] { return field(QStringLiteral("NOM")) && field(QStringLiteral("NOM"))->isVisible(); }));
        QVERIFY(waitForIdle());
        typeInto(QStringLiteral("NOM"), QStringLiteral("École Jean Zay"));
        // Makes sure the new name is in the field before it is saved, so a later mismatch does not
        // come from the typing.
        QCOMPARE(fieldText(QStringLiteral("NOM")), QStringLiteral("École Jean Zay"));
        shot(QStringLiteral("sheet_edited_offline"));
        tap(visibleWidget(QStringLiteral("validButton")));
        // Exactly one alert is expected, which also makes the first() below valid.
        QVERIFY(waitFor([this] { return openAlerts().size() == 1; }));
        QVERIFY2(openAlerts().first().contains(FicheInfoManagerBase::OFFLINE_SAVED_SHORT_MESSAGE),
                 qPrintable(openAlerts().first()));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("sheet_kept_offline"));
        // Each message is closed by a tap on its own text. Pop-ups that are not open are also
        // among the window's children and are passed over.
        for (BasicPopUp* popUp : window()->findChildren<BasicPopUp*>())
            if (popUp->isOpen())
                tap(visibleText(popUp->alertText()));
        // The save is over when the message is gone and the sheet is back to viewing; the back key
        // then leaves the sheet and not the form.
        QVERIFY(waitFor([this] { return openAlerts().isEmpty() && !sheetIsInEdition(); }));
        QVERIFY(waitForIdle());
        pressBack();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("MapView"); }));
        QVERIFY(waitForIdle());
    }
    // The versioned validations of one kind the server received.
    QList<FakeRequest> sent(const QString& action) const
    {
        // Different actions share the Plugin command, so they are told apart by PLUGIN_ACTION. One
        // ValidateGeo and one ValidateInfo give two Plugin requests, but one result for each
        // action; an action not received gives an empty list.
        QList<FakeRequest> found;
        for (const FakeRequest& request : commands(QStringLiteral("Plugin")))
            if (request.value(QStringLiteral("PLUGIN_ACTION")) == action)
                found << request;
        return found;
    }
    void openPendingEdits()
    {
        openOfflineSettings();
        QVERIFY(waitForText(OfflineSyncView::TITLE));
        tap(visibleText(OfflineSyncView::TITLE));
        QVERIFY(waitFor([this] { return activeView<OfflineSyncView>() != nullptr; }));
        // The list is ready for the caller once its send button can be found.
        QVERIFY(waitForText(OfflineSyncView::SEND_ALL_LABEL));
        QVERIFY(waitForIdle());
    }

private slots:
    // Runs before each test function, so before the client starts. A value stored by an earlier
    // run must not decide how the edits are sent: the test expects both still waiting in the list
    // once the network is back.
    void init() { QSettings().remove(OfflineSyncManager::AUTO_SYNC_KEY); }
    void cleanup()
    {
        endRun();
        // The pool type is static and would stay OFFLINE after a test that stopped halfway, so it
        // is put back after every run.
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

        // While online, the sample's package is downloaded for offline work.
        openOfflineSettings();
        // Needs the server, so it comes before stopServer().
        MapSteps::downloadThePackage(*this);
        if (QTest::currentTestFailed())
            return;
        // Three screens are closed to come back to the map; the wait after the loop confirms it.
        for (int i = 0; i < 3; ++i)
            pressBack();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("MapView"); }));
        QVERIFY(waitForIdle());

        // The network goes: the user is asked, and works offline.
        stopServer();
        // The lost network and the question are awaited together, since the question is used on
        // the next line.
        QVERIFY(waitFor([this] { return !RequestManager::IS_ONLINE && offlineQuestion(); }));
        QCOMPARE(offlineQuestion()->textContent(), OfflineSyncManager::SWITCH_TO_OFFLINE);
        shot(QStringLiteral("offline_question"));
        tap(offlineQuestion()->leftButton());
        // Losing the network does not settle the mode by itself; the accepted question is followed
        // by the change of pool type.
        QVERIFY(waitFor([] { return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE; }));
        QVERIFY(waitForIdle(15000));
        // A question still open would lie over the map the next steps have to touch.
        QVERIFY(!offlineQuestion());
        shot(QStringLiteral("offline_map"));

        // Ends on the map view, where drawing the parcel begins.
        editASchoolOffline();
        if (QTest::currentTestFailed())
            return;
        drawAParcel();
        if (QTest::currentTestFailed())
            return;
        // The parcel waits to be sent: its pending marker shows, attributes or not.
        QVERIFY(waitFor([this] {
            // The cast gives null for a missing manager or one of another type, and the wait then
            // simply goes on. Exactly one marker is expected although two edits are waiting: the
            // school's edit adds none here.
            auto* pending = dynamic_cast<MarkerManagerBase*>(
                app()->multiMarkerManager->markerManager(MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID));
            return pending && pending->getMarkers().size() == 1 && (*pending->getMarkers().begin())->isVisible();
        }));
        QVERIFY(waitForIdle());
        shot(QStringLiteral("parcel_kept"));
        // Nothing has been sent, so the restart below also tests that the edits are stored and not
        // just held in memory.
        QVERIFY(server()->requests().isEmpty());

        // Quit and start again, still without the network: the user logs in offline.
        quitClient();
        startClient();
        QVERIFY(waitFor([this] { return activeViewId() == QLatin1String("ApplicationPickerView"); }));
        QVERIFY(waitForIdle());
        QWidget* row = nullptr;
        // The label is tried first; the address in the message text is used only if no visible row
        // matched. The search is repeated because the rows may appear after the view itself.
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
        // No name or password is typed: the login relies on what the form already holds.
        tap(visibleText(QStringLiteral("Se connecter")));
        // The new start finds no network either: asked again, offline again.
        QVERIFY(waitFor([this] { return offlineQuestion() || activeViewId() == QLatin1String("MapView"); }));
        if (offlineQuestion()) {
            shot(QStringLiteral("offline_question_again"));
            tap(offlineQuestion()->leftButton());
        }
        // The result only decides on the picture, taken before the check below ends the test, so a
        // failure shows where the client stopped.
        if (!waitFor([this] { return activeViewId() == QLatin1String("MapView"); }))
            shot(QStringLiteral("no_offline_map"));
        QVERIFY(activeViewId() == QLatin1String("MapView"));
        QVERIFY(waitForIdle(15000));
        // The map alone would not tell which mode the client is in.
        QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
        shot(QStringLiteral("offline_after_restart"));
        QVERIFY(server()->requests().isEmpty());

        // The network comes back: the waiting edits are sent from their list.
        // Meanwhile someone else changed the school's count on the server.
        restartServer();
        // The package dates from before this change, so the client does not know the new count.
        // Were the whole old record sent back, 230 would be overwritten and the check on EFFECTIF
        // further down would fail.
        QVERIFY(server()->ground().setAttributes(QStringLiteral("Ecoles"), QStringLiteral("12"),
                                                 {{QStringLiteral("EFFECTIF"), QStringLiteral("230")}}));
        // Only the network is back: the mode stays offline until the box is unticked near the end.
        QVERIFY(waitFor([] { return RequestManager::IS_ONLINE; }));
        QVERIFY(waitForIdle());
        openPendingEdits();
        if (QTest::currentTestFailed())
            return;
        auto* pending = activeView<OfflineSyncView>();
        // The sheet and the parcel, both made before the restart.
        QVERIFY(waitFor([pending] { return pending->items().size() == 2; }));
        shot(QStringLiteral("pending_list"));
        tap(visibleText(OfflineSyncView::SEND_ALL_LABEL));
        QVERIFY(waitFor([pending] { return pending->items().isEmpty(); }, 15000));
        QVERIFY(waitForIdle());
        QVERIFY(waitForText(OfflineSyncView::EMPTY_LABEL));
        shot(QStringLiteral("pending_sent"));
        // Leaves time for a second sending of the same edit to arrive, which the counts of one
        // below would then catch.
        QTest::qWait(300);
        // The server got the parcel once, as geometry text.
        const QList<FakeRequest> parcels = sent(QStringLiteral("ValidateGeo"));
        QCOMPARE(parcels.size(), 1);
        QCOMPARE(parcels.first().value(QStringLiteral("name")), QStringLiteral("Parcelles"));
        // Kept for later: the ring parsed here is what the stored parcel is compared with.
        QList<FakeEditableLayer::Item> added;
        QVERIFY(FakeEditableLayer::parseGeometryText(parcels.first().value(QStringLiteral("ADDED")), &added));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().shape.type, int(FakeEditableLayer::POLYGON));
        // And the school's new name once, on its own record.
        const QList<FakeRequest> sheets = sent(QStringLiteral("ValidateInfo"));
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first().value(QStringLiteral("name")), QStringLiteral("Ecoles"));
        QCOMPARE(sheets.first().value(QStringLiteral("alphaJ")), QStringLiteral("12"));
        // The fields are joined by exclamation marks, and a whole entry has to match: in
        // "NOM=École Jean Zay!TYPE=P" the first entry does, while "AUTRENOM=École Jean Zay" would
        // not, though it contains the text.
        QVERIFY2(sheets.first().value(QStringLiteral("updateFields")).split(u'!').contains(QStringLiteral("NOM=École Jean Zay")),
                 qPrintable(sheets.first().value(QStringLiteral("updateFields"))));
        // The commands of online editing must stay unused, otherwise an edit would have gone by
        // two routes.
        QVERIFY(commands(QStringLiteral("EditionTool")).isEmpty());
        QVERIFY(commands(QStringLiteral("Update")).isEmpty());

        // The server keeps what it was sent: the parcel where it was drawn, the
        // school's new name, and the count the user did not change stays the server's.
        const QList<GroundObject> drawn = server()->ground().objects(FakeEditableLayer::LAYER_NAME);
        // The layer may hold other parcels and the new id is not read here, so the parcel is found
        // by its shape: a single ring with the same points in the same order as sent.
        QVERIFY(std::any_of(drawn.cbegin(), drawn.cend(), [&](const GroundObject& parcel) {
            return parcel.kind == GroundObject::POLYGON && parcel.parts == QList<QList<QPointF>>{added.first().shape.points};
        }));
        const std::optional<GroundObject> school = server()->ground().object(QStringLiteral("Ecoles"), QStringLiteral("12"));
        QVERIFY(school);
        QCOMPARE(school->attributes.value(QStringLiteral("NOM")), QStringLiteral("École Jean Zay"));
        QCOMPARE(school->attributes.value(QStringLiteral("EFFECTIF")), QStringLiteral("230"));
        QCOMPARE(school->name, QStringLiteral("École Jean Zay"));

        // Back to online work, the school's sheet comes from the server and shows both.
        pressBack();
        QVERIFY(waitFor([this] { return activeView<OfflineSettingsView>() != nullptr; }));
        QVERIFY(waitForIdle());
        // The tap below toggles the box, so it must be ticked beforehand for the tap to end
        // offline work.
        QVERIFY(activeView<OfflineSettingsView>()->offlineCheckBox()->isChecked());
        tap(activeView<OfflineSettingsView>()->offlineCheckBox());
        // Awaited before leaving the settings, so that the sheet opened next is asked from the
        // server and not taken from the package.
        QVERIFY(waitFor([] { return ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::ONLINE; }));
        QVERIFY(waitForIdle());
        pressBack();
        QVERIFY(waitFor([this] { return activeView<ParametersView>() != nullptr; }));
        pressBack();
        reopenTheSchoolSheetFromTheServer();
        if (QTest::currentTestFailed())
            return;
        shot(QStringLiteral("sheet_online_after_sending"));
        // The name comes from the offline edit and the count from the change made on the server,
        // so both survived the sending.
        QCOMPARE(shownValue(QStringLiteral("NOM")), QStringLiteral("École Jean Zay"));
        QCOMPARE(shownValue(QStringLiteral("EFFECTIF")), QStringLiteral("230"));
    }
};

// The moc include that follows has to stay after the class, since the generated code needs its
// full definition.
JOURNEY_MAIN(tst_Journey4Offline)
#include "tst_Journey4Offline.moc"
