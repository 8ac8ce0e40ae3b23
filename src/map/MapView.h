#pragma once

#include "app/View.h"

#include <QPointer>

#include <memory>

class FxMapContainer;
class MapContainer;
class OrvikMobileGP;

// The map screen: made once per run, it hosts the map widget, hands it to the
// command, tool and map managers and starts the start-up chain of the map
// when it is opened with "init".
class MapView : public View {
    Q_OBJECT
public:
    static inline const QString INIT = QStringLiteral("init");

    // `firstExtentAsked` is shared by the screens of one run: the first
    // extent is asked once.
    MapView(OrvikMobileGP& application, std::shared_ptr<bool> firstExtentAsked, QWidget* parent = nullptr);
    ~MapView() override;

    MapContainer* mapContainer() const { return m_mapContainer; }
    FxMapContainer* host() const { return m_host; }
    // A touch screen that reports more than one touch point.
    static bool hasMultiTouchScreen();

protected:
    void dataChanged() override;

private:
    void creationComplete();

    OrvikMobileGP& m_application;
    FxMapContainer* m_host;
    QPointer<MapContainer> m_mapContainer;
    bool m_created = false;
    std::shared_ptr<bool> m_firstExtentAsked;
};
