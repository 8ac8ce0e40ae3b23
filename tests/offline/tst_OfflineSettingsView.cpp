/*
 * Drives the offline settings screen inside a test shell and checks that its two check boxes show
 * and change the work mode and the stored setting, and that its buttons ask for the right screens.
 * init() sets up the shell and a listener that notes and stops requests for other screens, so only
 * the settings screen opens. The work mode and the application prefix are static, so cleanup()
 * resets the shared state before the shell goes.
 */
#include "../app/Screenshots.h"
#include "../app/ShellTestSupport.h"
#include "../infosheet/RecordingProxSearches.h"

#include "app/shell/MobileConstants.h"
#include "offline/OfflineInstaller.h"
#include "offline/OfflineSettingsView.h"
#include "offline/OfflineSyncManager.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/util/SettingsWriter.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"

#include <QCheckBox>
#include <QSettings>

class TestOfflineSettingsView : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        shell.setUp();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123456789abcdef0123456789abcdef");
        OfflineInstaller::install(*shell.app);
        views.clear();
        // Stopping the event only helps if this listener runs before the one that opens screens,
        // hence the explicit priority.
        shell.app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
            const auto& go = static_cast<NavigationEvent&>(e);
            if (go.viewId() != MobileConstants::OFFLINE_SETTINGS_VIEW) {
                views << go.viewId();
                e.stopImmediatePropagation();
            }
        }, 10);
    }
    void cleanup()
    {
        ConnectionPool::getInstance()->reset();
        PersistorBase::resetSharedValues();
        shell.tearDown();
    }

    void checkBoxesShowTheModeAndTheSetting();
    void offlineCheckBoxSwitchesTheWorkModeBothWays();
    void automaticSendingIsStoredAtOnce();
    void buttonsLeadToPackagesAndPendingEdits();

private:
    OfflineSettingsView* openScreen() { return shell.open<OfflineSettingsView>(MobileConstants::OFFLINE_SETTINGS_VIEW); }

    ShellFixture shell;
    QStringList views;
};

void TestOfflineSettingsView::checkBoxesShowTheModeAndTheSetting()
{
    OfflineSettingsView* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->title(), QStringLiteral("Travail hors-ligne"));
    // Nothing stored yet: automatic sending is off.
    QVERIFY(!screen->offlineCheckBox()->isChecked());
    QVERIFY(!screen->syncCheckBox()->isChecked());
    writeScreenshot(screen, QStringLiteral("offline_settings"));
    // The mode and the setting are changed below without the screen, so it is left and opened
    // again to read them afresh.
    shell.navigator()->popView();

    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    QSettings().setValue(OfflineSyncManager::AUTO_SYNC_KEY, true);
    screen = openScreen();
    QVERIFY(screen->offlineCheckBox()->isChecked());
    QVERIFY(screen->syncCheckBox()->isChecked());
}

void TestOfflineSettingsView::offlineCheckBoxSwitchesTheWorkModeBothWays()
{
    RecordingProxSearches searches;
    shell.app->proxSearchManager = &searches;
    RequestManager::IS_ONLINE = false;
    OfflineSettingsView* screen = openScreen();
    screen->offlineCheckBox()->click();
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
    // The proximity results of the other mode go, and are asked again.
    QCOMPARE(searches.resets, QList<bool>{true});
    // The mode changes within the click but the switch goes on afterwards, so the second click
    // waits for its end.
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
    // Back to online work, even without network.
    screen->offlineCheckBox()->click();
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::ONLINE);
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSwitching());
    QCOMPARE(searches.resets, (QList<bool>{true, true}));
    // The double is a local, so the application must forget it before it is destroyed.
    shell.app->proxSearchManager = nullptr;
}

void TestOfflineSettingsView::automaticSendingIsStoredAtOnce()
{
    OfflineSettingsView* screen = openScreen();
    screen->syncCheckBox()->click();
    // The write may not be finished when click() returns; reading QSettings without this wait
    // could still find the old value.
    SettingsWriter::waitForWrites();
    QCOMPARE(QSettings().value(OfflineSyncManager::AUTO_SYNC_KEY).toBool(), true);
    screen->syncCheckBox()->click();
    SettingsWriter::waitForWrites();
    QCOMPARE(QSettings().value(OfflineSyncManager::AUTO_SYNC_KEY).toBool(), false);
}

void TestOfflineSettingsView::buttonsLeadToPackagesAndPendingEdits()
{
    OfflineSettingsView* screen = openScreen();
    // init() stops both requests, so the settings screen stays open after the first click and the
    // second button can follow. The list keeps the click order.
    screen->datasButton()->click();
    screen->pendingButton()->click();
    QCOMPARE(views, (QStringList{"OFFLINE_DATAS_VIEW", "OFFLINE_SYNC_VIEW"}));
}

QTEST_MAIN(TestOfflineSettingsView)
#include "tst_OfflineSettingsView.moc"
