#pragma once

#include "app/menu/MenuItem.h"
#include "app/shell/View.h"

#include <QPointer>
#include <QString>

class AnalysisManagerEvent;
class BackButton;
class ClickableDecoratorEvent;
class ExtrasManagerBase;
class IAnalysisManager;
class ILayerSwitchManager;
class ItemList;
class MapContainer;

// "Extras": the extras list as one flat list of rows, each analysis or group
// followed by its sub-entries, the local selections of the offline folder
// first. A tap switches a base map, or flips the entry and hands it to the
// extras manager. The screen's data is the entry list (MenuItemList).
class ExtrasView : public View {
    Q_OBJECT
public:
    static inline const QString EXTRAS_VIEW_NAME = QStringLiteral("Extras");
    static inline const QString SELECTION_LABEL_PREFIX = QStringLiteral("Sélection : ");
    static inline const QString GOOGLE_MAPS_LABEL = QStringLiteral("Google Maps");
    static inline const QString OFFLINE_FOLDER = QStringLiteral("offline");

    // What the screen works with, taken from the application object.
    struct Services {
        ExtrasManagerBase* extrasManager = nullptr;
        IAnalysisManager* analysisManager = nullptr;
        ILayerSwitchManager* layerSwitchManager = nullptr;
    };

    explicit ExtrasView(Services services, QWidget* parent = nullptr);
    ~ExtrasView() override;

    ItemList* mainList() const { return m_mainList; }
    BackButton* backButton() const { return m_backButton; }
    // The entries shown, one per row, in order.
    const MenuItemList& rows() const { return m_rows; }
    const MenuItemList& baseMapEntries() const { return m_baseMaps; }

    // A tap on the row of that entry.
    void onRowTapped(const MenuItemPtr& entry);

    // The folder the local selection databases are found in.
    static QString offlineFolder();

protected:
    void dataChanged() override;

private:
    void buildRows(const MenuItemList& given);
    MenuItemList selectionEntries(MapContainer* map) const;
    void addRow(const MenuItemPtr& entry);
    void removeChildRows(const MenuItemPtr& entry);
    void showRows();
    void onListClick(ClickableDecoratorEvent& event);
    void onAddChildren(AnalysisManagerEvent& event);
    MapContainer* mapContainer() const;

    Services m_services;
    ItemList* m_mainList;
    BackButton* m_backButton;
    MenuItemList m_rows;
    MenuItemList m_baseMaps;
};
