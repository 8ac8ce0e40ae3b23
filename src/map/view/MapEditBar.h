#pragma once

#include <QList>
#include <QString>

#include <memory>

class Event;
class GeolocationButton;
class MapView;
class MenuItem;
class QLabel;
class QPushButton;
class QWidget;

// The geometry-edit part of the map screen: the edits button of the normal
// bar, the bar of the edit state, and the delete zone shown while a vertex
// is dragged.
class MapEditBar {
public:
    explicit MapEditBar(MapView& view);

    // The action-bar widgets, then those over the map, then their wiring.
    void buildBar();
    void buildOverlays();
    void connectControls();

    void listenToModifGeomManager();
    void onValidModifGeomClick();
    void onCancelModifGeomClick();
    void displayModifGeomButton(const QList<std::shared_ptr<MenuItem>>& items);
    void onModifGeomClick();

    QPushButton* modifGeomButton() const { return m_modifGeomButton; }
    QPushButton* cancelModifGeomButton() const { return m_cancelModifGeomButton; }
    QWidget* modifGeomTitleGroup() const { return m_modifGeomTitleGroup; }
    GeolocationButton* geolocButtonMG() const { return m_geolocButtonMG; }
    QPushButton* validModifGeomButton() const { return m_validModifGeomButton; }
    QLabel* deleteModifGeomImage() const { return m_deleteModifGeomImage; }

private:
    void broadcastModifGeomChoice(const QString& type);
    void onStartDragging(Event& event);
    void onStopDragging(Event& event);
    void onDraggingInDeleteZone(Event& event);
    void onDraggingOutDeleteZone(Event& event);
    void onModifGeomEnded(Event& event);

    MapView& m_view;
    int m_startupActionBarChromeColor = -1;
    QPushButton* m_modifGeomButton = nullptr;
    QPushButton* m_cancelModifGeomButton = nullptr;
    QWidget* m_modifGeomTitleGroup = nullptr;
    GeolocationButton* m_geolocButtonMG = nullptr;
    QPushButton* m_validModifGeomButton = nullptr;
    QLabel* m_deleteModifGeomImage = nullptr;
};
