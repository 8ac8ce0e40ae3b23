#pragma once

#include "app/menu/MenuItem.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class BasicAnchorPopUp;
class Event;
class ExtrasManagerBase;
class IGeolocationManager;
class ListChangeEvent;
class MapManagerBase;
class MapMeasure;
class QWidget;

// The small lists the map screen anchors under its action-bar buttons
// (geolocation, geometry edits, measure types), what a pick in them does, the
// device position added as a point, and which edit entries the extras give.
class MapScreenMenus : public QObject {
    Q_OBJECT
public:
    static inline const QString PLACE_POINT_GPS = QStringLiteral("placePointAtPosition");
    static inline const QString PLACE_POINT_GPS_LABEL = QStringLiteral("Placer un point GPS");
    static inline const QString MY_POSITION_LABEL = QStringLiteral("Afficher ma position");
    static inline const QString FIT_ALL_LABEL = QStringLiteral("Afficher toute la carte");
    static inline const QString GEOLOC_TITLE = QStringLiteral("Géolocalisation");
    static inline const QString MODIF_GEOM_TITLE = QStringLiteral("Editions");
    // Widest the box of a list gets.
    static constexpr int MAX_INSIDE_WIDTH = 450;
    // Between the action bar and the box.
    static constexpr int BELOW_ACTION_BAR = 5;

    // The screen's single pop-up; its picks come here.
    explicit MapScreenMenus(BasicAnchorPopUp* anchor, QObject* parent = nullptr);
    ~MapScreenMenus() override;

    void setGeolocationManager(IGeolocationManager* manager);
    void setMapManager(MapManagerBase* manager);
    void setExtrasManager(ExtrasManagerBase* manager);
    void setMeasure(MapMeasure* measure);
    // Where a device position goes, decided by the screen's state when the
    // position is there; none: nowhere.
    using PointSink = std::function<void(const QPointF& sysPoint)>;
    void setGpsPointSink(PointSink sink) { m_gpsPointSink = std::move(sink); }

    BasicAnchorPopUp* anchor() const;
    // Opens the pop-up over the application with its arrow under the button.
    bool openAnchorFromButton(QWidget* button, int actionBarHeight);
    // Makes the entries the list's content; none is ignored.
    void setAnchorDP(const std::optional<QVariantList>& entries);
    const std::optional<QVariantList>& currentAnchorDP() const { return m_currentAnchorDP; }
    void onAnchorSelection(ListChangeEvent& event);

    // The three lists, each under its button.
    void openGeolocList(QWidget* button, int actionBarHeight, bool withGpsPoint);
    void openModifGeomList(QWidget* button, int actionBarHeight);
    void openMeasureTypeList(QWidget* button, int actionBarHeight);
    // The geolocation entries; "Placer un point GPS" first while editing or measuring.
    QVariantList geolocEntries(bool withGpsPoint) const;
    const MenuItemPtr& myPositionObject() const { return m_myPositionObject; }
    const MenuItemPtr& fitAllObject() const { return m_fitAllObject; }

    // The device position into the shape being edited or measured; without a
    // position yet, it waits for the first one.
    void addGPSPoint();
    bool geolocationListenerFlag() const { return m_geolocationListenerFlag; }

    // The geometry-edit entries of the extras, in their order; true when there is one.
    bool displayModifGeomButton(const MenuItemList& items);
    const MenuItemList& modifGeomDP() const { return m_modifGeomDP; }
    // Whether the extras button shows for these extras items: shown for more
    // than one entry other than an edit, hidden for none at all, otherwise
    // left as it is (none).
    static std::optional<bool> extrasButtonVisibility(const MenuItemList& items);

    // The id of a list entry: a menu item's, or a map's "id".
    static QString entryId(const QVariant& entry);
    static QString entryLabel(const QVariant& entry);

private:
    void onGeolocation(Event& event);
    void listenToGeolocation(bool on);

    QPointer<BasicAnchorPopUp> m_anchor;
    QPointer<IGeolocationManager> m_geolocationManager;
    QPointer<MapManagerBase> m_mapManager;
    QPointer<ExtrasManagerBase> m_extrasManager;
    QPointer<MapMeasure> m_measure;
    PointSink m_gpsPointSink;
    std::optional<QVariantList> m_currentAnchorDP;
    MenuItemPtr m_myPositionObject;
    MenuItemPtr m_fitAllObject;
    MenuItemList m_modifGeomDP;
    bool m_geolocationListenerFlag = false;
    QPointer<IGeolocationManager> m_listenedGeolocation;
};
