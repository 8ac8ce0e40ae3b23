/*
 * Shows the proximity searches as a flat check list and routes taps on it. New screen data arrives
 * in dataChanged, is flattened by removeHierarchy into m_rows and given to the list by showRows. A
 * release on a row is caught by eventFilter, which offers it to the row's list icon first and
 * otherwise lets onRowTapped flip the entry and tell the search manager. An icon tap comes back
 * through onListClick and leads, by the search's name and the connection mode, to a request for
 * the whole list or to the distinct-value filter. Both of these finish in callbacks that may run
 * after their target is gone, hence the guarded pointers.
 */
#include "search/search/POIView.h"

#include "app/widgets/BackButton.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/menu/ExtrasManagerBase.h"
#include "app/widgets/ItemList.h"
#include "app/widgets/ListAndCheckItemRenderer.h"
#include "app/shell/ViewNavigator.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/build/MapManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"
#include "search/search/MainResultsController.h"
#include "search/search/POIDistinctFilterView.h"
#include "search/search/ProxSearchManager.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistorMaster.h"

#include <QMouseEvent>
#include <QVBoxLayout>

POIView::POIView(Services services, QWidget* parent)
    : View(parent), m_services(services), m_mainList(new ItemList(this)), m_backButton(new BackButton)
{
    setTitle(POI_VIEW_NAME);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainList);
    m_mainList->setRowFactory([this] {
        auto* row = new ListAndCheckItemRenderer;
        row->installEventFilter(this);
        return row;
    });
    m_mainList->addEventListener(ClickableDecoratorEvent::ON_CLICK, this, &POIView::onListClick);
    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
}

POIView::~POIView() = default;

// Given A with children A1 and A2 and details shown, then B with a child but details hidden, the
// result is A, A1, A2, B. Null top entries are skipped.
MenuItemList POIView::removeHierarchy(const MenuItemList& items)
{
    MenuItemList flat;
    for (const MenuItemPtr& item : items) {
        if (!item)
            continue;
        flat.append(item);
        if (item->hasChildren() && item->showDetails())
            flat.append(item->children());
    }
    return flat;
}

void POIView::dataChanged()
{
    // Data of another type reads as an empty list, which empties the screen.
    m_rows = removeHierarchy(data().value<MenuItemList>());
    showRows();
}

void POIView::showRows()
{
    QVariantList rows;
    for (const MenuItemPtr& entry : std::as_const(m_rows))
        rows.append(MenuItem::toVariant(entry));
    m_mainList->setDataProvider(rows);
}

// A release on a row: its list icon first (which may keep the tap), then the row.
bool POIView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return View::eventFilter(watched, event);
    auto* release = static_cast<QMouseEvent*>(event);
    auto* row = qobject_cast<ListAndCheckItemRenderer*>(watched);
    if (!row || release->button() != Qt::LeftButton || !row->rect().contains(release->position().toPoint()))
        return View::eventFilter(watched, event);
    const MenuItemPtr entry = MenuItem::fromVariant(row->data());
    // clickAt receives the x position and returns true when the icon keeps the tap; the search is
    // then not switched as well.
    if (!row->clickAt(release->position().x()))
        onRowTapped(entry);
    // Returning true stops the release here, so the row widget does not handle it a second time.
    return true;
}

void POIView::onListClick(ClickableDecoratorEvent& event)
{
    onListIconTapped(MenuItem::fromVariant(event.data()));
}

void POIView::onRowTapped(const MenuItemPtr& entry)
{
    if (!entry)
        return;
    // The flag is flipped before the call because the manager is told the new state and does not
    // set the flag of this entry itself.
    entry->setToggled(!entry->toggled());
    if (m_services.proxSearchManager)
        m_services.proxSearchManager->onPOISelection(entry, entry->toggled());
}

void POIView::onListIconTapped(const MenuItemPtr& entry)
{
    if (!entry)
        return;
    const QString name = entry->label();
    // The static lists are tested first, so a name found in both lists requests its whole list. A
    // distinct search does nothing here while online.
    if (CapabilitiesConfig::poiListsStatic.contains(name))
        requestWholeList(name);
    else if (CapabilitiesConfig::isMainPOIDistinct(name) && ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE)
        openDistinctFilter(name);
}

void POIView::requestWholeList(const QString& searchName)
{
    const QString command = FormatterFactory::getInstance()->createSearchCommand(searchName, QString(), false, false,
                                                                                 false, QString(), {});
    // The answer is tied to the controller and not to this view: it is still parsed if the screen
    // has been closed meanwhile.
    QPointer<MainResultsController> controller = m_services.mainResultsController;
    RequestManager::getInstance()->sendRequest(command, [controller](const XmlAnswer& answer, const QVariantList&) {
        if (controller)
            controller->parseResults(answer.root());
    });
}

void POIView::openDistinctFilter(const QString& searchName)
{
    if (!m_services.poiPersistorMaster) {
        DebugLogger::error(QStringLiteral("Aucun stockage des points d'intérêt pour le filtrage"), this,
                           QStringLiteral("openDistinctFilter"));
        return;
    }
    QPointer<POIView> self = this;
    m_services.poiPersistorMaster->getDistinct(
        DISTINCT_FIELD, searchName, [self](const std::optional<SQLResult>& rows, const QVariantMap& context) {
            // No result at all is treated like a closed view: nothing opens.
            if (!self || !rows)
                return;
            QList<POIDistinctFilterPtr> values;
            for (const QVariantMap& row : rows->data) {
                const QVariant value = row.value(DISTINCT_FIELD);
                if (!value.isNull())
                    values.append(std::make_shared<POIDistinctFilter>(value.toString()));
            }
            // A filter needs at least two values to choose from. Rows holding "A" and null leave
            // one value, so no view is opened.
            if (values.size() < 2)
                return;
            // The store travels in the context as a plain QObject; if it is absent or of another
            // class the cast gives null, which the filter view accepts.
            auto* store = qobject_cast<POIPersistor*>(context.value(QStringLiteral("persistor")).value<QObject*>());
            ViewNavigator* stack = self->navigator();
            if (!stack)
                return;
            stack->pushView(std::make_unique<POIDistinctFilterView>(values, store, DISTINCT_FIELD,
                                                                    self->m_services.proxSearchManager));
        });
}
