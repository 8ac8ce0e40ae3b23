#pragma once

#include <QPointF>

#include <optional>

class GeolocationButton;
class MapView;
class QPushButton;
class QWidget;

// The controls over the map screen: the zoom and follow buttons, the
// geolocation button of the normal bar and the device position it brings,
// and the placing of everything laid over the map.
class MapControls {
public:
    explicit MapControls(MapView& view);

    // The action-bar widgets, then those over the map, then their wiring.
    void buildBar();
    void buildOverlays();
    void connectControls();

    void zoomOut();
    void zoomIn();
    void onZoomPosition();
    void onZoomSearchResult();
    void onZoomSearchResultAndPosition();
    void geolocationUpdateHandler();
    void onMapContainerInteraction();
    bool isFollowing() const { return m_zoomSearchResultAndPosition; }
    std::optional<QPointF> searchResultPoint() const;

    void onGeolocClick(QWidget* button);
    void addGPSPoint();
    void addGPSPointAt(const QPointF& sysPoint);

    void showControl(QWidget* widget, bool visible);
    bool isControlShown(QWidget* widget) const;
    void layoutOverlays();

    QWidget* singleTouchNavigation() const { return m_singleTouchNavigation; }
    QPushButton* zoomOutButton() const { return m_zoomOutButton; }
    QPushButton* zoomInButton() const { return m_zoomInButton; }
    QWidget* searchZoomButtons() const { return m_searchZoomButtons; }
    QPushButton* zoomPositionButton() const { return m_zoomPositionButton; }
    QPushButton* zoomSearchResultButton() const { return m_zoomSearchResultButton; }
    QPushButton* zoomSearchResultAndPositionButton() const { return m_zoomBothButton; }
    GeolocationButton* geolocButton() const { return m_geolocButton; }

private:
    bool isOverlay(QWidget* widget) const;

    MapView& m_view;
    bool m_zoomSearchResultAndPosition = false;
    bool m_zoomSearchResultAndPositionInit = false;
    QWidget* m_singleTouchNavigation = nullptr;
    QPushButton* m_zoomOutButton = nullptr;
    QPushButton* m_zoomInButton = nullptr;
    QWidget* m_searchZoomButtons = nullptr;
    QPushButton* m_zoomPositionButton = nullptr;
    QPushButton* m_zoomSearchResultButton = nullptr;
    QPushButton* m_zoomBothButton = nullptr;
    GeolocationButton* m_geolocButton = nullptr;
};
