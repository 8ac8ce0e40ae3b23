#pragma once

#include "app/menu/MenuItem.h"
#include "app/shell/View.h"

#include <QPointer>
#include <QString>

class BackButton;
class ClickableDecoratorEvent;
class ItemList;
class MainResultsController;
class POIPersistorMaster;
class ProxSearchManager;
class XmlAnswer;

// "A proximité": the proximity searches as one check list, each group
// followed by its children when it shows its details. A tap switches a search
// on or off; the list icon of a search named in the capability lists opens its
// whole list (or, offline, the distinct-value filter). The screen's data is
// the entry list (MenuItemList).
class POIView : public View {
    Q_OBJECT
public:
    static inline const QString POI_VIEW_NAME = QStringLiteral("A proximité");
    // The column the distinct-value filter works on.
    static inline const QString DISTINCT_FIELD = QStringLiteral("display2");

    // What the screen works with, taken from the application object.
    struct Services {
        ProxSearchManager* proxSearchManager = nullptr;
        MainResultsController* mainResultsController = nullptr;
        POIPersistorMaster* poiPersistorMaster = nullptr;
    };

    explicit POIView(Services services, QWidget* parent = nullptr);
    ~POIView() override;

    // Each entry followed by its direct children when it has children and
    // shows its details; deeper entries are left out. A new list.
    static MenuItemList removeHierarchy(const MenuItemList& items);

    ItemList* mainList() const { return m_mainList; }
    BackButton* backButton() const { return m_backButton; }
    // The entries shown, one per row, in order.
    const MenuItemList& rows() const { return m_rows; }

    // A tap on the row of that entry: switches it.
    void onRowTapped(const MenuItemPtr& entry);
    // A tap on the list icon of a check-list row.
    void onListIconTapped(const MenuItemPtr& entry);

protected:
    void dataChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows();
    void onListClick(ClickableDecoratorEvent& event);
    void requestWholeList(const QString& searchName);
    void openDistinctFilter(const QString& searchName);

    Services m_services;
    ItemList* m_mainList;
    BackButton* m_backButton;
    MenuItemList m_rows;
};
