/*
 * Lists the map extras as rows and passes taps on to the manager that carries them out. New data
 * makes buildRows fill m_rows from the given entries and the selection files found on disk.
 * showRows then hands all of m_rows to the list, and whatever changes rows or toggles must call it
 * afterwards for the screen to follow. Entries are shared pointers, so a toggle set here is
 * visible to other holders of the same entry. The children of an analysis arrive separately,
 * through onAddChildren.
 */
#include "app/screens/ExtrasView.h"

#include "app/menu/AnalysisManagerEvent.h"
#include "app/widgets/BackButton.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/screens/ExtrasItemRenderer.h"
#include "app/menu/ExtrasManagerBase.h"
#include "app/menu/IAnalysisManager.h"
#include "app/ports/ILayerSwitchManager.h"
#include "app/ports/IMapManager.h"
#include "app/widgets/ItemList.h"
#include "app/menu/MapTypesSwitcherEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/shell/ViewNavigator.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/events/EventDispatcher.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDir>
#include <QVBoxLayout>

ExtrasView::ExtrasView(Services services, QWidget* parent)
    : View(parent), m_services(services), m_mainList(new ItemList(this)), m_backButton(new BackButton)
{
    setTitle(EXTRAS_VIEW_NAME);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainList);
    m_mainList->setRowFactory([] { return new ExtrasItemRenderer; });
    m_mainList->addEventListener(ClickableDecoratorEvent::ON_CLICK, this, &ExtrasView::onListClick);
    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        // There may be no navigator to pop from, in which case the button does nothing.
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
    if (m_services.analysisManager)
        m_services.analysisManager->eventSource()->addEventListener(AnalysisManagerEvent::ON_ADD_CHILDREN, this,
                                                                    &ExtrasView::onAddChildren);
}

// The registration on the analysis manager ends with this screen (its owner);
// the manager may already be gone when the screen is destroyed.
ExtrasView::~ExtrasView() = default;

QString ExtrasView::offlineFolder()
{
    return StorageEnvironment::documentsRoot() + QLatin1Char('/') + PersistorBase::PREFIX_APPNAME + QLatin1Char('/')
        + OFFLINE_FOLDER;
}

MapContainer* ExtrasView::mapContainer() const
{
    // A null result means that the map cannot be reached; buildRows and selectionEntries then
    // still produce rows, only without asking the map for its state.
    if (!m_services.extrasManager || !m_services.extrasManager->mapManager())
        return nullptr;
    return m_services.extrasManager->mapManager()->mapContainer();
}

void ExtrasView::dataChanged()
{
    buildRows(data().value<MenuItemList>());
}

MenuItemList ExtrasView::selectionEntries(MapContainer* map) const
{
    MenuItemList entries;
    const QDir folder(offlineFolder());
    // With an empty prefix the path would not name the application's own folder, so nothing is
    // listed.
    if (PersistorBase::PREFIX_APPNAME.isEmpty() || !folder.exists())
        return entries;
    for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) {
        QString name = file;
        // Cuts the suffix at its first occurrence; a file name without it is kept whole.
        const qsizetype suffix = name.indexOf(ConnectionPool::FILE_SUFFIX);
        if (suffix >= 0)
            name.remove(suffix, ConnectionPool::FILE_SUFFIX.size());
        if (!name.startsWith(ExtrasManagerBase::SELECTION_DB_PREFIX))
            continue;
        auto entry = std::make_shared<MenuItem>();
        entry->setItemType(OrvikFunctionType::SELECTION_LAYER);
        // Only what follows the prefix is shown: a file named SELECTION_DB_PREFIX plus "roads"
        // gets the label SELECTION_LABEL_PREFIX plus "roads".
        entry->setLabel(SELECTION_LABEL_PREFIX + name.mid(ExtrasManagerBase::SELECTION_DB_PREFIX.size()));
        if (map) {
            // The layer is looked up by an id formatted from the file name without its suffix. If
            // the map has no such layer, the toggle is left as the new entry has it.
            if (IMapLayer* layer = map->layerManager()->getLayerById(ModifGeomPersistorManager::format(name)))
                entry->setToggled(layer->isVisible());
        }
        entries.append(entry);
    }
    return entries;
}

void ExtrasView::buildRows(const MenuItemList& given)
{
    m_rows.clear();
    m_baseMaps.clear();
    MapContainer* map = mapContainer();
    MenuItemList entries = selectionEntries(map);
    for (const MenuItemPtr& entry : given) {
        // Selection entries were just rebuilt from disk, so those in the given list are dropped or
        // they would appear twice. Null entries are dropped too, which lets the loop below use
        // each entry unchecked.
        if (entry && entry->itemType() != OrvikFunctionType::SELECTION_LAYER)
            entries.append(entry);
    }
    const QString visibleTms = map ? map->getVisibleTMS() : QString();
    for (const MenuItemPtr& entry : std::as_const(entries)) {
        switch (entry->itemType()) {
        // Entries of this type get no row.
        case OrvikFunctionType::MODIF_GEOM:
            break;
        case OrvikFunctionType::GMAPS_TMS: {
            const MenuItemPtr google
                = m_services.layerSwitchManager ? m_services.layerSwitchManager->getGoogleMapsMenuItem() : nullptr;
            if (!google)
                break;
            // The single Google entry is replaced by one row per map type. These also join
            // m_baseMaps, so that choosing a TMS row clears their marks.
            for (const MenuItemPtr& mapType : google->children()) {
                mapType->setLabel(GOOGLE_MAPS_LABEL + QStringLiteral(" - ") + mapType->label());
                m_baseMaps.append(mapType);
                addRow(mapType);
            }
            break;
        }
        case OrvikFunctionType::TMS:
            m_baseMaps.append(entry);
            // The mark follows what the map shows now, whatever the entry said before.
            entry->setToggled(entry->label() == visibleTms);
            addRow(entry);
            break;
        default:
            addRow(entry);
            break;
        }
    }
    showRows();
}

// Adds the entry and its direct children right below it; deeper levels are not shown.
void ExtrasView::addRow(const MenuItemPtr& entry)
{
    m_rows.append(entry);
    for (const MenuItemPtr& child : entry->children())
        m_rows.append(child);
}

void ExtrasView::removeChildRows(const MenuItemPtr& entry)
{
    for (const MenuItemPtr& child : entry->children())
        m_rows.removeOne(child);
}

void ExtrasView::showRows()
{
    QVariantList rows;
    for (const MenuItemPtr& entry : std::as_const(m_rows))
        rows.append(MenuItem::toVariant(entry));
    m_mainList->setDataProvider(rows);
}

void ExtrasView::onListClick(ClickableDecoratorEvent& event)
{
    onRowTapped(MenuItem::fromVariant(event.data()));
}

void ExtrasView::onRowTapped(const MenuItemPtr& entry)
{
    if (!entry)
        return;
    if (entry->itemType() == OrvikFunctionType::ANALYSIS && entry->toggled()) {
        // The rows must go first, because removeChildRows finds them through the children that the
        // next line clears.
        removeChildRows(entry);
        entry->clearChildren();
    }
    if (entry->itemType() == OrvikFunctionType::TMS) {
        // Base maps exclude one another. With A on and B tapped, all marks are cleared, B is set
        // and the change is announced; tapping B again changes nothing, so there is no way to end
        // up without a base map from here.
        if (!entry->toggled()) {
            for (const MenuItemPtr& baseMap : std::as_const(m_baseMaps))
                baseMap->setToggled(false);
            entry->setToggled(true);
            if (m_services.layerSwitchManager) {
                MapTypesSwitcherEvent change(MapTypesSwitcherEvent::ON_CHANGE, entry);
                m_services.layerSwitchManager->dispatchEvent(change);
            }
        }
    } else if (m_services.extrasManager && !m_services.extrasManager->canCarryOut(entry)) {
        // Flipping an entry that cannot be carried out would show a state the map does not have.
        VyAlert::infoLight(ExtrasManagerBase::OFFLINE_UNAVAILABLE_TEXT);
    } else {
        // Flipped before the call, so the manager sees the state the user has just asked for.
        entry->setToggled(!entry->toggled());
        if (m_services.extrasManager)
            m_services.extrasManager->onMenuItemSelection(entry);
    }
    showRows();
}

void ExtrasView::onAddChildren(AnalysisManagerEvent& event)
{
    const MenuItemPtr& entry = event.menuItem();
    // An answer for an entry that is no longer in the rows, for instance after a rebuild, is
    // ignored.
    const qsizetype at = m_rows.indexOf(entry);
    if (!entry || at < 0)
        return;
    // Kept on the entry as well as in the rows, so that a later tap can find and remove them.
    entry->setChildren(event.children());
    qsizetype next = at + 1;
    // With the entry at index 2, two children go in at 3 and 4 in their given order, and the rows
    // below move down.
    for (const MenuItemPtr& child : event.children())
        m_rows.insert(next++, child);
    showRows();
}
