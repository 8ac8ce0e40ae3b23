/*
 * Draws the pin of a proximity result and turns the same item into a cluster marker when asked.
 * Setting a model or cluster data leads to showIcon, which loads the search's icon and fits the
 * pin to it. While clustered, the position comes from the cluster centre, the bounding rectangle
 * takes in the badge, and paint draws that badge over the pin. Hovering and zoomOnCluster only
 * dispatch events and leave the reaction to listeners.
 */
#include "map/markers/BasicMarker.h"

#include "app/menu/ProxSearch.h"
#include "map/markers/ClusterMarkerEvent.h"
#include "map/markers/MarkerManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/DensityIcons.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/ui/ScreenDensity.h"

#include <QPainter>

namespace {
// The plus sign's side: 32 pixels on the densest screens, 24 otherwise.
double plusSize()
{
    // Static, so the density is read once, at the first call, and the size then stays fixed for
    // the run.
    static const double side = ScreenDensity::current() == ScreenDensity::DPI_320 ? DensityIcons::ICON_32
                                                                                   : DensityIcons::ICON_24;
    return side;
}
} // namespace

BasicMarker::BasicMarker(QGraphicsItem* parent)
    : MarkerClusterFields(MIN_WIDTH, MIN_HEIGHT, parent)
    , m_loader(new ImageLoader(this))
{
    // Qt delivers no hover events to a graphics item that has not asked for them.
    setAcceptHoverEvents(true);
}

BasicMarker::~BasicMarker() = default;

void BasicMarker::setModel(const MarkerModel& model)
{
    // A rejected model also clears the previous one, so the position falls back to 0, 0 unless
    // clustered; the icon already shown is left alone.
    if (!model.proxSearchSRM()) {
        m_model = MarkerModel();
        DebugLogger::error(CAST_ERROR, LogOrigin::ofClass<BasicMarker>(), QStringLiteral("model"));
        return;
    }
    m_model = model;
    if (const auto& search = model.proxSearchSRM()->proxSearch())
        showIcon(search->iconPath());
}

double BasicMarker::centerX() const
{
    if (clustered())
        return clusterCenterX();
    const auto result = m_model.shownResult();
    return result ? result->centerX() : 0;
}

double BasicMarker::centerY() const
{
    if (clustered())
        return clusterCenterY();
    const auto result = m_model.shownResult();
    return result ? result->centerY() : 0;
}

void BasicMarker::setClustered(bool clustered)
{
    // boundingRect() depends on the clustered state, and Qt must be told before the rectangle
    // changes, or the scene keeps using the old area.
    if (clustered != this->clustered())
        prepareGeometryChange();
    MarkerClusterFields::setClustered(clustered);
}

void BasicMarker::setClusteredData(const QList<MarkerModel>& data)
{
    MarkerClusterFields::setClusteredData(data);
    // An empty list keeps the current icon.
    if (data.isEmpty())
        return;
    if (const auto prox = data.first().proxSearchSRM(); prox && prox->proxSearch())
        showIcon(prox->proxSearch()->iconPath());
}

void BasicMarker::showIcon(const QString& url)
{
    // Both setters may ask for the icon already requested; this avoids loading it again.
    if (url == m_iconUrl)
        return;
    m_iconUrl = url;
    if (url.isEmpty())
        return;
    m_loader->load(url, [this](const QImage& image) {
        // A failed load keeps the current picture and size.
        if (image.isNull())
            return;
        // Each side has its own minimum: a 10 by 40 image gives a pin of 16 by 40.
        resize(std::max<double>(MIN_WIDTH, image.width()), std::max<double>(MIN_HEIGHT, image.height()));
        setPicture(image);
    });
}

std::optional<MapExtent> BasicMarker::clusterExtent() const
{
    QList<QPointF> points;
    // Members without a proximity position are left out; if none has one, there is no extent at
    // all.
    for (const MarkerModel& member : clusteredData())
        if (auto p = member.position(MarkerModel::Kind::ProxSearchResult))
            points.append(*p);
    if (points.isEmpty())
        return std::nullopt;
    MapExtent extent = MapExtent::fromPoints(points);
    extent.inflateByCoeff(MarkerManager::CLUSTER_EXTENT_INFLATE);
    return extent;
}

void BasicMarker::zoomOnCluster()
{
    // Dispatched even when there is no extent, so listeners have to test for it.
    ClusterMarkerEvent zoom(ClusterMarkerEvent::ON_ZOOM_CLUSTER, clusterExtent());
    dispatchEvent(zoom);
}

void BasicMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    DisplayMarker::paint(painter, option, widget);
    if (!clustered())
        return;
    const QRectF badge = badgeRect();
    const double side = badge.width();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 2));
    painter->setBrush(QColor(0x2E7D32));
    // The inset leaves room for the pen: with a side of 24 the ellipse is 20 wide, and half of the
    // 2 pixel outline adds 1 on each side. The arms are then 6 long, a plus sign 12 across.
    painter->drawEllipse(badge.adjusted(2, 2, -2, -2));
    const QPointF c = badge.center();
    const double arm = side / 4;
    painter->drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter->drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}

QRectF BasicMarker::badgeRect() const
{
    // Centred on the pin's top-right corner.
    const double side = plusSize();
    // For a pin 16 wide and a side of 24, this spans x from 4 to 28 and y from -12 to 12, partly
    // outside the pin.
    return QRectF(width() - side / 2, -side / 2, side, side);
}

QRectF BasicMarker::boundingRect() const
{
    const QRectF pin = MarkerClusterFields::boundingRect();
    // An item must paint inside this rectangle, so the badge's overhang has to be included while
    // it is drawn.
    return clustered() ? pin.united(badgeRect()) : pin;
}

void BasicMarker::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    dispatchMarkerEvent(MarkerEvent::MARKER_ROLL_OVER);
}

void BasicMarker::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    dispatchMarkerEvent(MarkerEvent::MARKER_ROLL_OUT);
}
