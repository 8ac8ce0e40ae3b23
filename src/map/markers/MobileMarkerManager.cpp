/*
 * Paints the pins of one marker set into a single bitmap and finds the pin near a tapped point by
 * arithmetic, since the pins are not scene items. Setting the id starts an icon lookup that goes
 * through the local cache, then the icon store or a plain URL, and ends in a new pin image and a
 * refresh. A refresh wipes the bitmap, lets placeMarker() paint through one shared QPainter and
 * then tells the element to redraw. That painter has to be closed before the bitmap is replaced or
 * shown. Icon answers carry a generation number, so that late ones for an earlier id are ignored.
 */
#include "map/markers/MobileMarkerManager.h"

#include "map/search/IMapProxSearchManager.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/markers/MarkerPinImages.h"
#include "map/markers/NonGraphicMarker.h"
#include "map/view/OverlayCanvas.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/menu/ProxSearch.h"
#include "app/widgets/SyncBitmapImage.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/ui/ScreenDensity.h"
#include "storage/stores/ImageSyncManager.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// One pointer shared by every set, returned by reference so that setProxSearchManager() can assign
// it. It is not owned here.
IMapProxSearchManager*& proxSearchSource()
{
    static IMapProxSearchManager* source = nullptr;
    return source;
}

// Rounds to whole pixels, then limits: 12.5 gives 13, 0.3 rounds to 0 and becomes 1, 2000 becomes
// 512.
int clampedPinSide(double side)
{
    return std::clamp(int(std::lround(side)), MobileMarkerManager::MIN_PIN_SIZE, MobileMarkerManager::MAX_PIN_SIZE);
}

}

MobileMarkerManager::MobileMarkerManager(QObject* parent) : MarkerManager(parent)
{
    HIGHLIGHT_COLOR = CapabilitiesConfig::editionPOIColorStatic;
    if (PLUS_CLUSTER_BITMAP_DATA.isNull()) {
        PLUS_CLUSTER_BITMAP_DATA = MarkerPinImages::plusBadge();
        PLUS_CLUSTER_BITMAP_DATA_RECTANGLE = PLUS_CLUSTER_BITMAP_DATA.rect();
    }
    MARKER_BLANK_BITMAP_DATA = MarkerPinImages::pin(MarkerPinImages::BLANK_PIN_COLOR);
    if (!MARKER_RESULT_RECTANGLE)
        MARKER_RESULT_RECTANGLE = MARKER_BLANK_BITMAP_DATA.rect();
}

// The element is a child of the markers group, which may have deleted it already; the QPointer is
// null then and the delete does nothing.
MobileMarkerManager::~MobileMarkerManager()
{
    // The element shows this manager's bitmap: it must not outlive it.
    delete m_bitmapElement.data();
}

double MobileMarkerManager::getScaleFactor()
{
    return SyncBitmapImage::markerScaleFactor(ScreenDensity::current());
}

void MobileMarkerManager::setProxSearchManager(IMapProxSearchManager* manager)
{
    proxSearchSource() = manager;
}

IMapProxSearchManager* MobileMarkerManager::proxSearchManager()
{
    return proxSearchSource();
}

void MobileMarkerManager::setId(const QString& id)
{
    // The id is stored first because lookUpIcon() reads it back through id().
    MarkerManager::setId(id);
    lookUpIcon();
}

void MobileMarkerManager::setMarkersContainer(OverlayCanvas* container)
{
    if (container == markersContainer())
        return;
    MarkerManager::setMarkersContainer(container);
    // The old group's resize signal must no longer reach this set. Deleting the element also nulls
    // the QPointer, which is how createOverlay() knows to build one in the new group.
    QObject::disconnect(m_resizeConnection);
    delete m_bitmapElement.data();
    if (!container)
        return;
    // The registry hit-tests taps itself: nothing in the group takes them.
    container->setAcceptedMouseButtons(Qt::NoButton);
    container->setAcceptTouchEvents(false);
    container->setAcceptHoverEvents(false);
    // Qt keeps these input settings per item and does not pass them on to children, so each child
    // present now is set as well.
    for (QGraphicsItem* child : container->childItems()) {
        child->setAcceptedMouseButtons(Qt::NoButton);
        child->setAcceptTouchEvents(false);
        child->setAcceptHoverEvents(false);
    }
    m_resizeConnection = connect(container, &OverlayCanvas::resized, this, &MobileMarkerManager::onContainerResized);
    createOverlay();
}

MarkerBitmapElement* MobileMarkerManager::bitmapElement() const
{
    return m_bitmapElement.data();
}

void MobileMarkerManager::createOverlay()
{
    OverlayCanvas* container = markersContainer();
    if (!container)
        return;
    // A QPainter must not stay open on an image that is about to be replaced; placeMarker() opens
    // a new one when it next paints.
    m_painter.reset();
    // An image needs at least one pixel each way, also while the group has no size yet.
    const int width = std::max(1, int(std::ceil(container->width())));
    const int height = std::max(1, int(std::ceil(container->height())));
    m_overlay = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_overlay.fill(QColor::fromRgba(FILL_BACKGROUND));
    if (!m_bitmapElement) {
        // Added on top, so that sets made later paint above earlier ones.
        m_bitmapElement = new MarkerBitmapElement(container);
        m_bitmapElement->setVisible(markersShown());
    }
    // The address of m_overlay stays the same when its content is replaced, but the element is
    // handed it again after each rebuild, as the size may differ.
    m_bitmapElement->setImage(&m_overlay);
}

void MobileMarkerManager::onContainerResized()
{
    // The rebuilt bitmap is blank, so the pins have to be painted again right after it.
    createOverlay();
    refreshMarkersPosition();
}

void MobileMarkerManager::refreshMarkersPosition(Event* event)
{
    // A refresh started by a listener of an outer one's events paints afresh.
    m_painter.reset();
    if (!m_overlay.isNull())
        m_overlay.fill(QColor::fromRgba(FILL_BACKGROUND));
    MarkerManager::refreshMarkersPosition(event);
    // Closes the painter before the element is told to redraw, so that it shows a finished bitmap.
    m_painter.reset();
    updateElement();
}

void MobileMarkerManager::setVisibility(bool visible)
{
    MarkerManager::setVisibility(visible);
    if (m_bitmapElement)
        m_bitmapElement->setVisible(visible);
}

void MobileMarkerManager::updateElement()
{
    if (m_bitmapElement)
        m_bitmapElement->imageChanged();
}

IMarkerPtr MobileMarkerManager::makeMarker(const QRect& rectangle) const
{
    auto marker = std::make_shared<NonGraphicMarker>();
    marker->setWidth(rectangle.width());
    marker->setHeight(rectangle.height());
    return marker;
}

IMarkerPtr MobileMarkerManager::getMarkerInstance()
{
    // Always gives a marker: without a pin yet, it is logged and the marker takes the blank pin's
    // size. That size is what getMarkerAroundPoint() later uses to find the middle of the pin.
    if (m_pinRectangle)
        return makeMarker(*m_pinRectangle);
    DebugLogger::error(NO_PIN_YET, this, QStringLiteral("getMarkerInstance"));
    return makeMarker(MARKER_BLANK_BITMAP_DATA.rect());
}

void MobileMarkerManager::addToContainer(const IMarkerPtr&) {}

void MobileMarkerManager::removeFromContainer(const IMarkerPtr&) {}

std::optional<MobileMarkerManager::BitmapDataInfos>
MobileMarkerManager::getBitmapDataInfosForMarker(const IMarkerPtr&)
{
    // The fallback is stored in the set, so getMarkerInstance() finds a pin rectangle from then
    // on. An icon that arrives later overwrites both members.
    if (!m_pinRectangle) {
        if (!MARKER_RESULT_RECTANGLE)
            return std::nullopt;
        // The blank pin until an icon arrives.
        m_pinImage = MARKER_BLANK_BITMAP_DATA;
        m_pinRectangle = MARKER_RESULT_RECTANGLE;
    }
    return BitmapDataInfos{m_pinImage, *m_pinRectangle};
}

QPointF MobileMarkerManager::getClusterOffset(const IMarkerPtr&)
{
    // Half the badge's size back and up centres it on the corner: (-8, -8) for the 16 x 16 badge.
    return QPointF(-PLUS_CLUSTER_BITMAP_DATA_RECTANGLE.width() / 2.0,
                   -PLUS_CLUSTER_BITMAP_DATA_RECTANGLE.height() / 2.0);
}

void MobileMarkerManager::placeMarker(const IMarkerPtr& marker)
{
    if (!marker)
        return;
    const std::optional<BitmapDataInfos> infos = getBitmapDataInfosForMarker(marker);
    if (!infos) {
        DebugLogger::warn(NO_BITMAP_DATA, this, QStringLiteral("placeMarker"));
        return;
    }
    // A null image paints nothing and leaves the marker's visibility and position as they were.
    if (infos->image.isNull())
        return;
    marker->setVisible(true);
    const QRect& rectangle = infos->rectangle;
    // The middle of the pin's bottom edge stands on the anchor.
    const double x = marker->startX() - rectangle.width() / 2.0;
    const double y = marker->startY() - rectangle.height();
    marker->setX(x);
    marker->setY(y);
    if (m_overlay.isNull())
        return;

    // One painter serves every pin of a refresh.
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(&m_overlay);
    QPainter* painter = m_painter.get();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);

    auto* clusterizable = dynamic_cast<IMarkerClusterizable*>(marker.get());
    const bool cluster = clusterizable && clusterizable->clustered();
    bool highlighted = false;
    if (auto* logical = dynamic_cast<NonGraphicMarker*>(marker.get()))
        highlighted = logical->highlighted();
    // A cluster's pin stands for all its members, so one highlighted member is enough to frame it.
    if (cluster && !highlighted) {
        const IMarkerList members = clusterizable->clusteredMarkers();
        highlighted = std::any_of(members.begin(), members.end(), [](const IMarkerPtr& member) {
            auto* logical = dynamic_cast<NonGraphicMarker*>(member.get());
            return logical && logical->highlighted();
        });
    }
    if (highlighted) {
        const QRectF frame(x - HIGHLIGHT_WIDTH, y - HIGHLIGHT_WIDTH, rectangle.width() + 4 * HIGHLIGHT_WIDTH,
                           rectangle.height() + 4 * HIGHLIGHT_WIDTH);
        // Behind the pin: an object with a pending edit keeps its picture.
        painter->fillRect(frame, QColor::fromRgba(HIGHLIGHT_COLOR));
    }
    // The rectangle selects the part of the image to copy, at its own size; it does not scale the
    // image.
    painter->drawImage(QPointF(x, y), infos->image, rectangle);
    if (cluster) {
        // Asked once and kept for the life of the set, so an override of getClusterOffset() cannot
        // vary it from marker to marker. With the pin at (88, 164) the badge starts at (104, 156).
        if (!m_clusterOffset)
            m_clusterOffset = getClusterOffset(marker);
        painter->drawImage(QPointF(x + rectangle.width() + m_clusterOffset->x(), y + m_clusterOffset->y()),
                           PLUS_CLUSTER_BITMAP_DATA);
    }
}

std::pair<IMarkerPtr, double> MobileMarkerManager::getMarkerAroundPoint(double px, double py,
                                                                         double maxSquaredDistance) const
{
    IMarkerPtr best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const IMarkerPtr& marker : displayedMarkers()) {
        if (!marker || !marker->isVisible())
            continue;
        // Measured to the middle of the painted pin, not to its tip.
        const double dx = px - marker->x() - marker->width() / 2;
        const double dy = py - marker->y() - marker->height() / 2;
        const double d = dx * dx + dy * dy;
        if (d < maxSquaredDistance && d < bestDistance) {
            best = marker;
            bestDistance = d;
        }
    }
    return {best, bestDistance};
}

void MobileMarkerManager::lookUpIcon()
{
    // Raised before anything can return, so that answers still under way for the previous id are
    // dropped even if the new id has no search.
    ++m_iconGeneration;
    IMapProxSearchManager* searches = proxSearchSource();
    const std::shared_ptr<ProxSearch> search = searches ? searches->getProxSearchByProperty(id()) : nullptr;
    if (!search) {
        DebugLogger::error(NO_PROX_SEARCH + id(), this, QStringLiteral("setId"));
        return;
    }
    const QString path = search->iconPath();
    // A cached icon is taken at once. Otherwise the path is loaded directly when the icon store is
    // not in use, and requested from the store when it is.
    const QImage cached = ImageSyncManager::getFileLocalCache(path);
    if (!cached.isNull()) {
        takeStoredIcon(cached);
        return;
    }
    if (!ImageSyncManager::useMe()) {
        loadIconUrl(path);
        return;
    }
    // The store may answer after this set is gone: the QPointer is tested before the generation is
    // read.
    QPointer<MobileMarkerManager> self(this);
    const quint64 generation = m_iconGeneration;
    ImageSyncManager::getFile(path, [self, generation](const QString& key, const QByteArray& bytes, const QImage& image) {
        if (self && generation == self->m_iconGeneration)
            self->takeIconAnswer(key, bytes, image);
    });
}

void MobileMarkerManager::takeIconAnswer(const QString& key, const QByteArray& bytes, const QImage& image)
{
    if (key.isEmpty() || (image.isNull() && bytes.isEmpty()))
        return;
    // An image is put in the local cache and used unscaled. Bytes alone are decoded and go through
    // takeLoadedIcon(), which scales them, and they are not cached here. An answer with neither
    // leaves the current pin.
    if (!image.isNull()) {
        ImageSyncManager::putFileLocal(key, image);
        takeStoredIcon(image);
        return;
    }
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) {
        DebugLogger::error(ICON_LOAD_ERROR, this, QStringLiteral("takeIconAnswer"));
        return;
    }
    takeLoadedIcon(decoded);
}

void MobileMarkerManager::takeStoredIcon(const QImage& image)
{
    // The icon store keeps icons already scaled for the screen: drawn at their own size.
    m_pinImage = image;
    // This rectangle limits what is copied from the icon, so a side over 512 pixels is cut there,
    // not shrunk.
    m_pinRectangle = QRect(0, 0, clampedPinSide(image.width()), clampedPinSide(image.height()));
    refreshMarkersPosition();
}

void MobileMarkerManager::loadIconUrl(const QString& url)
{
    // Built on the first URL and reused, so the error listeners are attached once. As a child of
    // this set it is deleted with it. A failed load is only logged and the current pin stays.
    if (!m_iconLoader) {
        m_iconLoader = new ImageLoader(this);
        auto failed = [this](Event&) { DebugLogger::error(ICON_LOAD_ERROR, this, QStringLiteral("loadIconUrl")); };
        m_iconLoader->addEventListener(LoaderEvent::IO_ERROR_EVENT, this, failed);
        m_iconLoader->addEventListener(LoaderEvent::SECURITY_ERROR_EVENT, this, failed);
    }
    const quint64 generation = m_iconGeneration;
    m_iconLoader->load(url, [this, generation](const QImage& content) {
        if (generation == m_iconGeneration)
            takeLoadedIcon(content);
    });
}

void MobileMarkerManager::takeLoadedIcon(const QImage& content)
{
    if (content.isNull())
        return;
    const double factor = getScaleFactor();
    // Scaled first, then limited, each side by itself: at a factor of 1.5 a 20 x 30 icon becomes
    // 30 x 45.
    m_pinImage = SyncBitmapImage::drawnAt(
        content, QSize(clampedPinSide(content.width() * factor), clampedPinSide(content.height() * factor)));
    m_pinRectangle = m_pinImage.rect();
    // Runs once the new pin is in place and before the refresh, so that the refresh works on its
    // outcome.
    processInErrorMarkers();
    refreshMarkersPosition();
}
