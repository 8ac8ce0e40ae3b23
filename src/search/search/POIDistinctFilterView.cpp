/*
 * Builds a check list from the values it is given, restores the checks remembered for the same
 * store table and turns a tap into a new value filter. A left release on a row goes from
 * eventFilter to onSelectionChange, which flips the value, records it in the shared memory and has
 * applyFilter hand the checked labels to the stores. Only then are the proximity searches reset
 * and asked again, so that they are read with the new filter. Without a store the checks still
 * flip, but nothing is remembered or filtered.
 */
#include "search/search/POIDistinctFilterView.h"

#include "app/widgets/BackButton.h"
#include "app/widgets/CheckItemRenderer.h"
#include "app/menu/ExtrasManagerBase.h"
#include "app/widgets/ItemList.h"
#include "app/shell/ViewNavigator.h"
#include "map/build/MapManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "search/search/ProxSearchManager.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"

#include <QMouseEvent>
#include <QVBoxLayout>

POIDistinctFilterView::POIDistinctFilterView(QList<POIDistinctFilterPtr> dp, POIPersistor* persistor, QString field,
                                             ProxSearchManager* proxSearchManager, QWidget* parent)
    : View(parent), m_dp(std::move(dp)), m_persistor(persistor), m_field(std::move(field)),
      m_proxSearchManager(proxSearchManager), m_mainList(new ItemList(this)), m_backButton(new BackButton)
{
    setTitle(FILTER_VIEW_NAME);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainList);
    m_mainList->setRowFactory([this] {
        auto* row = new CheckItemRenderer;
        row->installEventFilter(this);
        return row;
    });
    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });

    // Restoring sets the check marks and nothing else: no filter is applied until a tap. With "A"
    // and "C" remembered, the values A, B, C open as on, off, on.
    const QStringList remembered = m_persistor ? memory.value(m_persistor->tableName()) : QStringList();
    QVariantList rows;
    for (const POIDistinctFilterPtr& value : std::as_const(m_dp)) {
        value->setToggled(remembered.contains(value->label()));
        rows.append(MenuItem::toVariant(value));
    }
    m_mainList->setDataProvider(rows);
}

POIDistinctFilterView::~POIDistinctFilterView() = default;

bool POIDistinctFilterView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* release = static_cast<QMouseEvent*>(event);
        auto* row = qobject_cast<QWidget*>(watched);
        // Qt sends the release to the widget that took the press, so the position test drops a
        // press that was dragged off the row.
        if (release->button() == Qt::LeftButton && row && row->rect().contains(release->position().toPoint())) {
            for (int i = 0; i < m_mainList->rowCount(); ++i) {
                if (m_mainList->row(i) == row)
                    onSelectionChange(i);
            }
        }
    }
    return View::eventFilter(watched, event);
}

// Taps on rows 2, 2, 0, 2 switch row 2 on, do nothing, switch row 0, then switch row 2 off again.
void POIDistinctFilterView::onSelectionChange(int index)
{
    // The list reports changes of its selection: the selected row again is no change.
    if (index == m_selectedIndex || index < 0 || index >= m_dp.size())
        return;
    m_selectedIndex = index;
    const POIDistinctFilterPtr& value = m_dp.at(index);
    value->setToggled(!value->toggled());
    remember(*value);
    applyFilter();
}

void POIDistinctFilterView::remember(const POIDistinctFilter& value)
{
    if (!m_persistor)
        return;
    // The first use for a table creates its empty list here.
    QStringList& checked = memory[m_persistor->tableName()];
    if (value.toggled()) {
        if (!checked.contains(value.label()))
            checked.append(value.label());
    } else {
        checked.removeAll(value.label());
    }
}

void POIDistinctFilterView::applyFilter()
{
    if (!m_persistor)
        return;
    POIValueFilter filter;
    filter.field = m_field;
    for (const POIDistinctFilterPtr& value : std::as_const(m_dp)) {
        if (value->toggled())
            filter.filterValues.append(value->label());
    }
    // With nothing checked the empty value list is still handed over, so unchecking the last value
    // reaches the stores too.
    POIPersistor::setAdditionnalFilters(m_persistor->searchName(), filter);
    if (m_proxSearchManager) {
        m_proxSearchManager->reset(true);
        m_proxSearchManager->forceRefresh();
    }
}
