/*
 * Shows the entry list as one flat column of rows. Each data change runs removeHierarchy, keeps
 * the result in m_rows and passes it on to the list widget, while the back button pops the view.
 */
#include "search/POIView.h"

#include "app/BackButton.h"
#include "app/ItemList.h"
#include "app/ListAndCheckItemRenderer.h"
#include "app/ViewNavigator.h"

#include <QVBoxLayout>

POIView::POIView(QWidget* parent) : View(parent), m_mainList(new ItemList(this)), m_backButton(new BackButton)
{
    setTitle(POI_VIEW_NAME);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainList);
    m_mainList->setRowFactory([] { return new ListAndCheckItemRenderer; });
    setNavigationContent({m_backButton});
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* stack = navigator())
            stack->popView();
    });
}

POIView::~POIView() = default;

MenuItemList POIView::removeHierarchy(const MenuItemList& items)
{
    MenuItemList flat;
    for (const MenuItemPtr& item : items) {
        // Null entries are dropped here, but children are appended unchecked.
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
    // Data that does not convert to a MenuItemList yields an empty list, which clears the rows.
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
