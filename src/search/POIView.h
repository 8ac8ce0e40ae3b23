#pragma once

#include "app/MenuItem.h"
#include "app/View.h"

#include <QString>

class BackButton;
class ClickableDecoratorEvent;
class ItemList;

// "A proximité": the proximity searches as one check list, each group
// followed by its children when it shows its details. A tap switches a search
// on or off; the list icon of a search named in the capability lists opens its
// whole list (or, offline, the distinct-value filter). The screen's data is
// the entry list (MenuItemList).
class POIView : public View {
    Q_OBJECT
public:
    static inline const QString POI_VIEW_NAME = QStringLiteral("A proximité");

    explicit POIView(QWidget* parent = nullptr);
    ~POIView() override;

    // Each entry followed by its direct children when it has children and
    // shows its details; deeper entries are left out. A new list.
    static MenuItemList removeHierarchy(const MenuItemList& items);

    ItemList* mainList() const { return m_mainList; }
    BackButton* backButton() const { return m_backButton; }
    // The entries shown, one per row, in order.
    const MenuItemList& rows() const { return m_rows; }

protected:
    void dataChanged() override;

private:
    void showRows();

    ItemList* m_mainList;
    BackButton* m_backButton;
    MenuItemList m_rows;
};
