/*
 * Shows one proximity result or a whole cluster as a pin, and turns pointer hovering into marker
 * events. The clustered flag decides where position and id come from: the cluster fields and
 * members, or the single model. The model or the first cluster member supplies an icon URL, which
 * showIcon() loads to size and fill the pin.
 */
#include "map/BasicMarker.h"

#include "app/ProxSearch.h"
#include "map/ClusterMarkerEvent.h"
#include "map/MarkerManager.h"
#include "protocol/DebugLogger.h"
#include "protocol/ImageLoader.h"

#include <QPainter>

namespace {
// The plus sign's side: 32 pixels on dense screens, 24 otherwise.
constexpr double PLUS_SIZE = 24;
} // namespace

BasicMarker::BasicMarker(QGraphicsItem* parent)
    : DisplayMarker(MIN_WIDTH, MIN_HEIGHT, parent)
    , m_loader(new ImageLoader(this))
{
    // Graphics items get no hover events unless they ask, and the roll-over and roll-out events
    // depend on them.
    setAcceptHoverEvents(true);
}

BasicMarker::~BasicMarker() = default;

QString BasicMarker::uniqueId() const
{
    // With neither a cluster nor a model the empty answer is not kept, so an early read does not
    // fix the id before setModel().
    if (!m_uniqueId) {
        if (m_clustered)
            m_uniqueId = MarkerModel::clusterUniqueId(m_clusteredData);
        else if (m_model.proxSearchSRM())
            m_uniqueId = m_model.markerId();
        else
            return QString();
    }
    return *m_uniqueId;
}

void BasicMarker::setModel(const MarkerModel& model)
{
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
    if (m_clustered)
        return m_clusterCenterX;
    const auto result = m_model.shownResult();
    return result ? result->centerX() : 0;
}

double BasicMarker::centerY() const
{
    if (m_clustered)
        return m_clusterCenterY;
    const auto result = m_model.shownResult();
    return result ? result->centerY() : 0;
}

void BasicMarker::setClustered(bool clustered)
{
    m_clustered = clustered;
    update();
}

void BasicMarker::setClusteredData(const QList<MarkerModel>& data)
{
    m_clusteredData = data;
    // An empty list still replaces the members, but the last icon stays.
    if (data.isEmpty())
        return;
    if (const auto prox = data.first().proxSearchSRM(); prox && prox->proxSearch())
        showIcon(prox->proxSearch()->iconPath());
}

void BasicMarker::showIcon(const QString& url)
{
    if (url == m_iconUrl)
        return;
    // Recorded before the load, so asking again for the same URL starts no second load, even if
    // the first brought no picture.
    m_iconUrl = url;
    if (url.isEmpty())
        return;
    m_loader->load(url, [this](const QImage& image) {
        if (image.isNull())
            return;
        // The picture may enlarge the pin but not shrink it below the minimum: 10 x 40 gives 16 x
        // 40.
        resize(std::max<double>(MIN_WIDTH, image.width()), std::max<double>(MIN_HEIGHT, image.height()));
        setPicture(image);
    });
}

std::optional<MapExtent> BasicMarker::clusterExtent() const
{
    QList<QPointF> points;
    // Members without a position are left out; if none has one, there is no extent.
    for (const MarkerModel& member : m_clusteredData)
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
    ClusterMarkerEvent zoom(ClusterMarkerEvent::ON_ZOOM_CLUSTER, clusterExtent());
    dispatchEvent(zoom);
}

void BasicMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    DisplayMarker::paint(painter, option, widget);
    if (!m_clustered)
        return;
    // The plus sign centred on the pin's top-right corner.
    const QRectF badge(width() - PLUS_SIZE / 2, -PLUS_SIZE / 2, PLUS_SIZE, PLUS_SIZE);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 2));
    painter->setBrush(QColor(0x2E7D32));
    // The 2-pixel inset leaves room for the outline, half of which lies outside the ellipse; the
    // plus, 12 pixels across, fits in the 20-pixel disc.
    painter->drawEllipse(badge.adjusted(2, 2, -2, -2));
    const QPointF c = badge.center();
    const double arm = PLUS_SIZE / 4;
    painter->drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter->drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}

void BasicMarker::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    dispatchMarkerEvent(MarkerEvent::MARKER_ROLL_OVER);
}

void BasicMarker::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    dispatchMarkerEvent(MarkerEvent::MARKER_ROLL_OUT);
}
