/*
 * Turns zooms and pans of a tile grid into timed animations. Zoom requests work out a target
 * matrix or level, and startAnimation runs a step callback that writes interpolated values to the
 * grid, then calls the grid's doneZooming at the end. Wheel steps go to the grid at once instead,
 * and a single-shot timer starts an animated snap to a whole level when they cease. m_animations
 * holds the running animations so that they can be finished early or dropped.
 */
#include "layers/tiles/TileLayer.h"

#include "layers/tiles/TileGrid.h"
#include "mapcore/layers/IMapProvider.h"

#include <QVariantAnimation>

#include <cmath>

TileLayer::TileLayer(MapContainer* container, double width, double height, std::unique_ptr<IMapProvider> provider,
                     const std::optional<MapExtent>& extent)
    : TileLayerBase(container, width, height, std::move(provider), extent)
{
    m_wheelSnap.setSingleShot(true);
    m_wheelSnap.setInterval(int(WHEEL_SNAP_DELAY * 1000));
    connect(&m_wheelSnap, &QTimer::timeout, this, &TileLayer::doneMouseWheeling);
}

// The animation callbacks use the grid, which the base destructor deletes, so they are cut off
// here first.
TileLayer::~TileLayer()
{
    stopAnimations();
}

// The rounding applies to the level reached, not to the number of levels: at 3.4, a request for 1
// gives round(4.4) - 3.4 = 0.6.
double TileLayer::wholeLevels(double levels) const
{
    const double now = grid()->zoomLevel();
    return std::round(now + boundLevels(levels)) - now;
}

void TileLayer::zoomByAbout(double levels, const std::optional<QPointF>& point, std::optional<double> duration)
{
    const QPointF p = point.value_or(viewCentre());
    const double factor = std::pow(2.0, wholeLevels(levels));
    grid()->prepareForZooming();
    animateMatrix(matrixZoomedAbout(factor, p), duration.value_or(panAndZoomDuration), QEasingCurve::OutQuad);
}

// The location is carried to the target point while the scale changes. The factor is adjusted to
// end on a whole level: at level 4, a factor of 3 is about 1.58 levels, 5.58 rounds to 6, and the
// factor used is 4.
void TileLayer::panAndZoomBy(double factor, const Location& location, const std::optional<QPointF>& target,
                             std::optional<double> duration)
{
    const QPointF p = locationPoint(location);
    const QPointF t = target.value_or(viewCentre());
    grid()->prepareForZooming();
    const double f = std::pow(2.0, wholeLevels(std::log2(factor)));
    animateMatrix(grid()->getMatrix() * QTransform::fromTranslate(-p.x(), -p.y()) * QTransform::fromScale(f, f) *
                      QTransform::fromTranslate(t.x(), t.y()),
                  duration.value_or(panAndZoomDuration), QEasingCurve::OutQuad);
}

void TileLayer::tweenExtent(const MapExtent& extent, std::optional<double> duration)
{
    const std::optional<Coordinate> c = extentCoordinate(extent);
    if (!c)
        return;
    // Each level doubles the scale, so going from level 3 to a coordinate at level 5 scales by 4.
    const double factor = std::pow(2.0, c->zoom - grid()->zoomLevel());
    const QPointF p = grid()->coordinatePoint(*c);
    const QPointF centre = viewCentre();
    grid()->prepareForZooming();
    animateMatrix(grid()->getMatrix() * QTransform::fromTranslate(-p.x(), -p.y()) *
                      QTransform::fromScale(factor, factor) * QTransform::fromTranslate(centre.x(), centre.y()),
                  duration.value_or(panAndZoomDuration), panEase);
}

void TileLayer::zoomBy(double direction)
{
    if (grid()->panning)
        return;
    const double z = grid()->zoomLevel() + direction;
    // Rounding follows the direction of travel: from 3.4, zooming in gives ceil(4.4) = 5 and
    // zooming out gives floor(2.4) = 2, before the limits apply.
    const double target =
        std::min(grid()->maxZoom(), std::max(grid()->minZoom(), direction < 0 ? std::floor(z) : std::ceil(z)));
    grid()->prepareForZooming();
    animateZoom(target, zoomDuration, zoomEase);
}

void TileLayer::onMouseWheel(double delta, const QPointF& position)
{
    if (grid()->panning)
        return;
    // A running animation would overwrite the matrix set below on its next tick.
    stopAnimations();
    m_wheelSnap.stop();
    m_wheelPoint = position;
    std::optional<double> factor;
    if (delta < 0 && grid()->zoomLevel() > grid()->minZoom()) {
        // One step at most halves or doubles the scale: a delta of 5 gives 1.25, while -20 would
        // give 0 and is held at 0.5.
        factor = std::max(0.5, 1 + delta / 20);
        mouseWheelingOut = true;
        mouseWheelingIn = false;
    } else if (delta > 0 && grid()->zoomLevel() < grid()->maxZoom()) {
        factor = std::min(2.0, 1 + delta / 20);
        mouseWheelingIn = true;
        mouseWheelingOut = false;
    }
    if (factor) {
        grid()->setMatrix(matrixZoomedAbout(*factor, position));
        m_wheelSnap.start();
    }
    update();
}

// Goes on in the direction the wheel was turning rather than to the nearest level: at 3.2 after
// zooming in, it adds 0.8 to reach 4. The flags are cleared only after they have chosen the
// direction.
void TileLayer::doneMouseWheeling()
{
    const double zoom = grid()->zoomLevel();
    double levels = std::round(zoom) - zoom;
    if (mouseWheelingIn)
        levels = std::ceil(zoom) - zoom;
    else if (mouseWheelingOut)
        levels = std::floor(zoom) - zoom;
    zoomByAbout(levels, m_wheelPoint, WHEEL_SNAP_DURATION);
    mouseWheelingIn = false;
    mouseWheelingOut = false;
}

void TileLayer::panTo(const Location& location, bool force)
{
    if (force)
        return;
    const QPointF p = locationPoint(location);
    // A location on the edge still counts as in view. One outside is centred by a jump, without
    // animation.
    if (p.x() < 0 || p.y() < 0 || p.x() > m_mapWidth || p.y() > m_mapHeight)
        setCenter(location);
}

// Mixes the six affine elements linearly from the matrix held at the start. A point that both end
// matrices map to the same place therefore stays still throughout, which keeps a zoom anchored.
void TileLayer::animateMatrix(const QTransform& target, double seconds, const QEasingCurve& easing)
{
    const QTransform from = grid()->getMatrix();
    startAnimation(seconds, easing, [this, from, target](double t) {
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        grid()->setMatrix(QTransform(mix(from.m11(), target.m11()), mix(from.m12(), target.m12()),
                                     mix(from.m21(), target.m21()), mix(from.m22(), target.m22()),
                                     mix(from.dx(), target.dx()), mix(from.dy(), target.dy())));
    });
}

void TileLayer::animateZoom(double level, double seconds, const QEasingCurve& easing)
{
    const double from = grid()->zoomLevel();
    startAnimation(seconds, easing, [this, from, level](double t) { grid()->setZoomLevel(from + (level - from) * t); });
}

void TileLayer::startAnimation(double seconds, const QEasingCurve& easing, std::function<void(double)> step)
{
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(std::max(0, int(seconds * 1000)));
    animation->setEasingCurve(easing);
    // The easing curve has already been applied to the value, so step receives eased progress, not
    // elapsed time.
    connect(animation, &QVariantAnimation::valueChanged, this, [step](const QVariant& v) { step(v.toDouble()); });
    connect(animation, &QAbstractAnimation::finished, this, [this, animation, step] {
        // Lands exactly on the target. The animation leaves the list before doneZooming, so
        // isAnimating no longer counts it, and deletion is deferred because its own signal is
        // being handled.
        step(1.0);
        m_animations.removeAll(animation);
        animation->deleteLater();
        grid()->doneZooming();
    });
    // Listed before starting, so that the finished handler finds it even if it ends at once.
    m_animations.append(animation);
    animation->start();
}

void TileLayer::finishAnimations()
{
    // Reaching the end runs the finished handler, which removes entries from m_animations, so the
    // loop walks a copy.
    const QList<QPointer<QVariantAnimation>> running = m_animations;
    for (const QPointer<QVariantAnimation>& animation : running)
        if (animation)
            animation->setCurrentTime(animation->duration());
}

void TileLayer::stopAnimations()
{
    const QList<QPointer<QVariantAnimation>> running = m_animations;
    m_animations.clear();
    for (const QPointer<QVariantAnimation>& animation : running) {
        if (!animation)
            continue;
        // Disconnecting before stopping ensures that neither a step nor the finished handler runs:
        // the grid stays where the last step left it.
        animation->disconnect(this);
        animation->stop();
        animation->deleteLater();
    }
}
