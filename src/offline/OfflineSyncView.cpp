/*
 * Lists the edits and multimedia items still waiting to be sent, and lets the user reload, remove
 * or send them. A load runs in two stages: the edit rows are read and shown first, then the
 * multimedia items are read and appended. Each load takes a new number, and an answer carrying an
 * older number is dropped, so overlapping loads cannot mix their results. Removing and sending
 * pass on a completion handler that starts a fresh load, so the list follows what is stored
 * instead of being edited in place.
 */
#include "offline/OfflineSyncView.h"

#include "app/widgets/BackButton.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/ports/IProxSearchManager.h"
#include "app/widgets/ItemList.h"
#include "app/shell/ViewNavigator.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "map/search/IMapProxSearchManager.h"
#include "map/view/MapViewIcons.h"
#include "offline/IOfflineMultimedia.h"
#include "offline/OfflineDiffView.h"
#include "offline/OfflineSyncManager.h"
#include "offline/PendingEditRow.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/util/Guid.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const BASE = "OfflineSyncView";

// Pictures are drawn in code at the current icon size, so the callbacks work in fractions of the
// side they receive.
QPixmap drawn(const std::function<void(QPainter&, qreal)>& draw)
{
    const int size = MapViewIcons::currentSize();
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the icon but stays at least 2 wide: a side of 48 gives 4, a side of 20
    // gives 2.
    painter.setPen(QPen(Qt::white, qMax(2.0, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter, size);
    return pixmap;
}

QPixmap reloadPicture()
{
    return drawn([](QPainter& p, qreal s) {
        const QRectF ring(s * 0.2, s * 0.2, s * 0.6, s * 0.6);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
        // starts at the top and turns 290 degrees, leaving a 70 degree gap to the right of the
        // top, where the arrow head's tip meets the ring.
        p.drawArc(ring, 90 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(s * 0.38, s * 0.08);
        head.lineTo(s * 0.52, s * 0.2);
        head.lineTo(s * 0.38, s * 0.32);
        p.drawPath(head);
    });
}

QPixmap uploadPicture()
{
    return drawn([](QPainter& p, qreal s) {
        p.drawLine(QPointF(s * 0.5, s * 0.18), QPointF(s * 0.5, s * 0.64));
        p.drawPolyline(QPolygonF({QPointF(s * 0.3, s * 0.38), QPointF(s * 0.5, s * 0.18), QPointF(s * 0.7, s * 0.38)}));
        p.drawPolyline(QPolygonF({QPointF(s * 0.18, s * 0.66), QPointF(s * 0.18, s * 0.82), QPointF(s * 0.82, s * 0.82),
                                  QPointF(s * 0.82, s * 0.66)}));
    });
}

// In the look of the map screen's action-bar buttons.
QPushButton* actionButton(const QString& objectName, const QPixmap& picture)
{
    QPushButton* button = MapViewIcons::iconButton(QString(), objectName, nullptr);
    button->setIcon(QIcon(picture));
    return button;
}

}

OfflineSyncView::OfflineSyncView(Services services, QWidget* parent)
    : View(parent),
      m_services(services),
      m_list(new ItemList(this)),
      m_emptyLabel(new QLabel(EMPTY_LABEL, this)),
      m_sendAllButton(new BasicButton(SEND_ALL_LABEL, this)),
      m_backButton(new BackButton),
      m_reloadButton(actionButton(QStringLiteral("reloadButton"), reloadPicture())),
      m_removeButton(actionButton(QStringLiteral("removeButton"),
                                  MapViewIcons::pixmap(QStringLiteral("trash"), MapViewIcons::currentSize()))),
      m_sendButton(actionButton(QStringLiteral("sendButton"), uploadPicture()))
{
    setTitle(TITLE);
    m_sendAllButton->setObjectName(QStringLiteral("sendAllButton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list and the empty label have the same stretch and are shown in turn, so whichever is
    // visible fills the space above the send button.
    layout->addWidget(m_list, 1);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    QPalette grey = m_emptyLabel->palette();
    grey.setColor(QPalette::WindowText, QColor(0x606868));
    m_emptyLabel->setPalette(grey);
    layout->addWidget(m_emptyLabel, 1);
    layout->addWidget(m_sendAllButton);
    m_list->hide();

    m_list->setRowFactory([this] {
        return new PendingEditRow([this](PendingEditRow* row) { select(row); });
    });
    // Row clicks arrive here as events carrying the item and the zone clicked, while selection
    // comes through the callback given to the row above.
    m_list->addEventListener(ClickableDecoratorEvent::ON_CLICK, this, &OfflineSyncView::onItemRendererClick);
    EventBroker::subscribe(OfflineSyncManager::RELOAD_OFFLINE_SYNC, this, &OfflineSyncView::onReloadOfflineSync);

    setNavigationContent({m_backButton});
    setActionContent({m_reloadButton, m_removeButton, m_sendButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
    connect(m_reloadButton, &QPushButton::clicked, this, &OfflineSyncView::loadAll);
    connect(m_removeButton, &QPushButton::clicked, this, &OfflineSyncView::onRemoveClick);
    connect(m_sendButton, &QPushButton::clicked, this, &OfflineSyncView::onSyncClick);
    connect(m_sendAllButton, &QPushButton::clicked, this, &OfflineSyncView::onSyncAllClick);
    // Comes last because a load can answer at once, for instance without a store, and its handler
    // uses the list, label and buttons set up above.
    loadAll();
}

OfflineSyncView::~OfflineSyncView()
{
    EventBroker::unsubscribe(OfflineSyncManager::RELOAD_OFFLINE_SYNC, this, &OfflineSyncView::onReloadOfflineSync);
}

// True for an item whose hash refers to something other than a database multimedia record. Such an
// item is not sent from here on its own. Only the length of the hash decides, not its text; an
// empty hash means the item is tied to nothing.
bool OfflineSyncView::isTiedToAddition(const ModifGeomEdition& item)
{
    // A hash of that length names a record of a database multimedia item.
    static const qsizetype RECORD_HASH_LENGTH = GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB.size() + Guid::LENGTH;
    return !item.multimediaHash().isEmpty() && item.multimediaHash().size() != RECORD_HASH_LENGTH;
}

// Looks for the prefix anywhere in the attribute text. Matching rows are kept out of the list when
// edits are loaded.
bool OfflineSyncView::isMultimediaRecordRow(const ModifGeomEdition& item)
{
    return item.alphaJ().contains(GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB);
}

PendingEditRow* OfflineSyncView::rowAt(int index) const
{
    return qobject_cast<PendingEditRow*>(m_list->row(index));
}

// Null when there is no manager, no multimedia object or no store behind it, so callers need a
// single check.
IOfflineMultimedia* OfflineSyncView::multimediaStore() const
{
    IOfflineMultimedia* multimedia = m_services.offlineSyncManager ? m_services.offlineSyncManager->multimedia() : nullptr;
    return multimedia && multimedia->hasStore() ? multimedia : nullptr;
}

// May be called again while a load is running: raising the number makes the earlier answers stale.
// A store that cannot answer reads yet gets the read on its next start.
void OfflineSyncView::loadAll()
{
    const quint64 load = ++m_load;
    ModifGeomEditionPersistor* store = m_services.modifGeomPersistorManager
        ? m_services.modifGeomPersistorManager->getModifGeomEditionPersistor()
        : nullptr;
    if (!store) {
        DebugLogger::warn(QStringLiteral("Aucune file des modifications en attente"), BASE, "loadAll");
        // An empty answer still goes through the normal path, so the empty label appears and
        // multimedia items are loaded even without an edit store.
        onLoadMGEsHandler(load, {});
        return;
    }
    QPointer<OfflineSyncView> self(this);
    // The read may run much later, from the store's next start, when the view or the store may be
    // gone; both are therefore held weakly.
    QPointer<ModifGeomEditionPersistor> guardedStore(store);
    auto read = [self, guardedStore, load] {
        if (!self || !guardedStore)
            return;
        guardedStore->loadMGEs([self, load](const QList<ModifGeomEditionPtr>& rows) {
            if (self)
                self->onLoadMGEsHandler(load, rows);
        });
    };
    if (store->answersReads())
        read();
    else
        store->onNextStart(read);
}

void OfflineSyncView::onLoadMGEsHandler(quint64 load, const QList<ModifGeomEditionPtr>& rows)
{
    // With load 4 started while load 3 was pending, the answer to 3 arrives with m_load at 4 and
    // is ignored.
    if (load != m_load)
        return;
    m_rows.clear();
    for (const ModifGeomEditionPtr& row : rows)
        if (row && !isMultimediaRecordRow(*row))
            m_rows << row;
    // Edits are shown without waiting for the multimedia items, which may come later or, without a
    // multimedia store, not at all.
    show(m_rows);
    IOfflineMultimedia* multimedia = multimediaStore();
    if (!multimedia)
        return;
    m_sendAllButton->setText(LOADING_LABEL);
    // The buttons stay off until the multimedia items arrive, so nothing is sent or removed from a
    // half-loaded list.
    setButtonsEnabled(false);
    QPointer<OfflineSyncView> self(this);
    multimedia->loadItems([self, load](const QList<ModifGeomEditionPtr>& items) {
        if (self)
            self->onLoadMultimedia(load, items);
    });
}

void OfflineSyncView::onLoadMultimedia(quint64 load, const QList<ModifGeomEditionPtr>& multimedia)
{
    if (load != m_load)
        return;
    m_sendAllButton->setText(SEND_ALL_LABEL);
    setButtonsEnabled(true);
    // The manager's list is replaced as a whole, so it matches the multimedia items shown from
    // this load.
    if (m_services.offlineSyncManager)
        m_services.offlineSyncManager->multimediaMGEs = multimedia;
    DebugLogger::info(QString::number(m_rows.size()) + QStringLiteral(" modifications et ")
                          + QString::number(multimedia.size()) + QStringLiteral(" éléments multimédias en attente"),
                      BASE, "onLoadMultimedia");
    // m_rows holds the edits alone, so the list is rebuilt from both parts, edits first.
    show(m_rows + multimedia);
}

void OfflineSyncView::show(const QList<ModifGeomEditionPtr>& items)
{
    m_items = items;
    // The selection is a position in the list, so it would point at another item once the rows
    // change.
    m_selected = -1;
    QVariantList rows;
    for (const ModifGeomEditionPtr& item : items)
        rows << QVariant::fromValue(item);
    // Shown before its rows come, so they are laid out at the list's width.
    m_list->setVisible(!items.isEmpty());
    m_emptyLabel->setVisible(items.isEmpty());
    m_list->setDataProvider(rows);
}

void OfflineSyncView::setButtonsEnabled(bool enabled)
{
    // The cast gives the list one element type, which the loop needs to compile. The back button
    // is left out, so the user can still leave during a load.
    for (QPushButton* button : {static_cast<QPushButton*>(m_sendAllButton), m_reloadButton, m_removeButton, m_sendButton})
        button->setEnabled(enabled);
}

// Keeps a single row selected by updating every row, not just the clicked one. If the given row is
// no longer in the list, the selection stays at -1.
void OfflineSyncView::select(PendingEditRow* row)
{
    m_selected = -1;
    for (int i = 0; i < m_list->rowCount(); ++i) {
        PendingEditRow* shown = rowAt(i);
        if (!shown)
            continue;
        shown->setSelected(shown == row);
        if (shown == row)
            m_selected = i;
    }
}

// Runs when a removal or a send has finished, possibly after the view was closed. The view and the
// search manager are checked separately, so the searches are refreshed even if the view is gone.
std::function<void()> OfflineSyncView::completionHandler()
{
    QPointer<OfflineSyncView> self(this);
    QPointer<IProxSearchManager> searches(m_services.proxSearchManager);
    return [self, searches] {
        if (self)
            self->loadAll();
        // The highlighting of objects with pending edits follows, screen or not.
        if (!searches)
            return;
        searches->reset(false);
        if (auto* refreshed = dynamic_cast<IMapProxSearchManager*>(searches.data()))
            refreshed->forceRefresh();
    };
}

void OfflineSyncView::onRemoveClick()
{
    const ModifGeomEditionPtr item = selectedItem();
    if (!item)
        return;
    IOfflineMultimedia* multimedia = multimediaStore();
    // Multimedia items are removed by key from their own store, edits by id from the edit store.
    // The list changes only with the reload in the completion handler.
    if (item->isMultimedia() && multimedia) {
        multimedia->removeItem(item->key(), completionHandler());
        return;
    }
    ModifGeomEditionPersistor* store = m_services.modifGeomPersistorManager
        ? m_services.modifGeomPersistorManager->getModifGeomEditionPersistor()
        : nullptr;
    if (store)
        store->removeMGE(item->id(), completionHandler());
}

void OfflineSyncView::onSyncClick()
{
    const ModifGeomEditionPtr item = selectedItem();
    if (!item)
        return;
    if (isTiedToAddition(*item)) {
        VyAlert::info(TIED_TO_ADDITION_INFO);
        return;
    }
    send({item});
}

// Unlike a single send, tied items are skipped without a message; if all are tied, nothing is
// sent.
void OfflineSyncView::onSyncAllClick()
{
    QList<ModifGeomEditionPtr> sent;
    for (const ModifGeomEditionPtr& item : std::as_const(m_items))
        if (!isTiedToAddition(*item))
            sent << item;
    if (!sent.isEmpty())
        send(sent);
}

void OfflineSyncView::send(const QList<ModifGeomEditionPtr>& items)
{
    DebugLogger::info(QString::number(items.size()) + QStringLiteral(" éléments à envoyer"), BASE, "send");
    // A sync function supplied with the services takes precedence over the manager. With neither,
    // the completion handler is not run and the list stays as it is.
    if (m_services.sync)
        m_services.sync(items, completionHandler());
    else if (m_services.offlineSyncManager)
        m_services.offlineSyncManager->sync(items, completionHandler());
    else
        DebugLogger::error(QStringLiteral("Aucun gestionnaire d'envoi"), BASE, "send");
}

void OfflineSyncView::onItemRendererClick(ClickableDecoratorEvent& event)
{
    const ModifGeomEditionPtr item = event.data().value<ModifGeomEditionPtr>();
    // Only a click on the decorator zone of an edit opens the comparison; multimedia items have
    // none to open.
    if (event.idx() != ClickableDecoratorEvent::DECORATOR_ZONE || !item || item->isMultimedia())
        return;
    if (ViewNavigator* stack = navigator())
        stack->pushView(std::make_unique<OfflineDiffView>(m_services.infoSheetPersistorManager),
                        QVariant::fromValue(item));
}

void OfflineSyncView::onReloadOfflineSync(Event&)
{
    loadAll();
}
