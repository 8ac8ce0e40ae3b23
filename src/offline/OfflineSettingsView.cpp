/*
 * Builds a column of two check boxes and two buttons and turns their clicks into a change of
 * connection mode, a stored setting or a navigation request. The boxes take their state from
 * ConnectionPool and QSettings in the constructor, and nothing here refreshes them later.
 * Navigation goes through the ViewNavigator that holds the view and does nothing while there is
 * none.
 */
#include "offline/OfflineSettingsView.h"

#include "app/widgets/BackButton.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/ViewNavigator.h"
#include "offline/OfflineSyncManager.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/util/SettingsWriter.h"
#include "storage/sql/ConnectionPool.h"

#include <QCheckBox>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// Big enough for a finger.
const char* const CHECK_BOX_STYLE
    = "QCheckBox { min-height: 48px; spacing: 12px; } QCheckBox::indicator { width: 28px; height: 28px; }";
}

OfflineSettingsView::OfflineSettingsView(Services services, QWidget* parent)
    : View(parent),
      m_services(std::move(services)),
      m_backButton(new BackButton),
      m_offlineCheckBox(new QCheckBox(OFFLINE_LABEL, this)),
      m_datasButton(new BasicButton(this)),
      m_syncCheckBox(new QCheckBox(SYNC_LABEL, this)),
      m_pendingButton(new BasicButton(this))
{
    setTitle(TITLE);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_datasButton->setText(DATAS_LABEL);
    m_pendingButton->setText(PENDING_LABEL);
    for (QCheckBox* box : {m_offlineCheckBox, m_syncCheckBox})
        box->setStyleSheet(QLatin1String(CHECK_BOX_STYLE));
    layout->addWidget(m_offlineCheckBox);
    layout->addWidget(m_datasButton);
    layout->addWidget(m_syncCheckBox);
    layout->addWidget(m_pendingButton);
    layout->addStretch(1);

    // Both values are read once, as the screen opens.
    m_offlineCheckBox->setChecked(ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE);
    m_syncCheckBox->setChecked(QSettings().value(OfflineSyncManager::AUTO_SYNC_KEY, false).toBool());
    // `clicked` is not emitted by setChecked, unlike `toggled`, so setting a box from code neither
    // switches the mode nor writes the setting.
    connect(m_offlineCheckBox, &QCheckBox::clicked, this, &OfflineSettingsView::onOfflineToggled);
    connect(m_syncCheckBox, &QCheckBox::clicked, this, &OfflineSettingsView::onSyncToggled);
    connect(m_datasButton, &QPushButton::clicked, this, [this] { request(MobileConstants::OFFLINE_DATAS_VIEW); });
    connect(m_pendingButton, &QPushButton::clicked, this, [this] { request(MobileConstants::OFFLINE_SYNC_VIEW); });

    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
}

void OfflineSettingsView::onOfflineToggled(bool ticked)
{
    // The mode changes first, so that the searches asked again by the reset run in the new mode.
    // The callback may be left empty, in which case the switch is all that happens.
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ticked ? ConnectionPool::OFFLINE
                                                                       : ConnectionPool::ONLINE);
    if (m_services.resetProximitySearches)
        m_services.resetProximitySearches();
}

void OfflineSettingsView::onSyncToggled(bool ticked)
{
    SettingsWriter::setValue(OfflineSyncManager::AUTO_SYNC_KEY, ticked);
}

// Asks the navigator for a view by its id instead of creating the screen here, so this view needs
// to know nothing about the screens it leads to.
void OfflineSettingsView::request(const QString& viewId)
{
    ViewNavigator* stack = navigator();
    if (!stack)
        return;
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, viewId);
    stack->dispatchEvent(go);
}
