#pragma once

#include "layers/tiles/TileLayerBase.h"

#include <QEasingCurve>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QTransform>

#include <functional>

class QVariantAnimation;

// A tile layer whose zooms and pans are animated, always coming to rest on a
// whole level, with mouse-wheel zoom for whoever registers it.
class TileLayer : public TileLayerBase {
    Q_OBJECT
public:
    // Seconds after the last wheel step before the grid settles on a whole level.
    static constexpr double WHEEL_SNAP_DELAY = 0.1;
    static constexpr double WHEEL_SNAP_DURATION = 0.15;

    TileLayer(MapContainer* container, double width, double height, std::unique_ptr<IMapProvider> provider,
              const std::optional<MapExtent>& extent = std::nullopt);
    ~TileLayer() override;

    double panDuration = 0.5;
    double zoomDuration = 0.2;
    double panAndZoomDuration = 0.3;
    bool mouseWheelingIn = false;
    bool mouseWheelingOut = false;
    QEasingCurve panEase = QEasingCurve::OutQuad;
    QEasingCurve zoomEase = QEasingCurve::OutQuad;

    void zoomByAbout(double levels, const std::optional<QPointF>& point = std::nullopt,
                     std::optional<double> duration = std::nullopt) override;
    void panAndZoomBy(double factor, const Location& location, const std::optional<QPointF>& target = std::nullopt,
                      std::optional<double> duration = std::nullopt) override;
    // Does nothing in an animated layer.
    void panBy(double, double) override {}
    void zoomBy(double direction) override;
    void tweenExtent(const MapExtent& extent, std::optional<double> duration = std::nullopt);
    // A wheel step of `delta` with the pointer at `position` (the grid's space).
    void onMouseWheel(double delta, const QPointF& position);
    void panTo(const Location& location, bool force = false);
    void tweenTo(const Location&, double, const std::function<void()>&) {}

    bool isAnimating() const { return !m_animations.isEmpty(); }
    // Ends every animation at its target at once.
    void finishAnimations();

private:
    // The whole level nearest to the bounded target, as a number of levels from now.
    double wholeLevels(double levels) const;
    void animateMatrix(const QTransform& target, double seconds, const QEasingCurve& easing);
    void animateZoom(double level, double seconds, const QEasingCurve& easing);
    void startAnimation(double seconds, const QEasingCurve& easing, std::function<void(double)> step);
    void stopAnimations();
    void doneMouseWheeling();

    QList<QPointer<QVariantAnimation>> m_animations;
    QTimer m_wheelSnap;
    QPointF m_wheelPoint;
};
