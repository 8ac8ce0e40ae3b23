#pragma once

#include "map/markers/MarkerManager.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

class IMapProxSearchManager;
class ImageLoader;
class MarkerBitmapElement;
class QPainter;

// A marker set painted into one transparent bitmap that covers the markers
// group: its markers are NonGraphicMarkers that only remember where their pin
// was painted. Every refresh clears the bitmap and paints the pins again; a
// proximity-search set paints the icon of its search, clusters get a plus
// badge on the pin's top-right corner and highlighted pins a coloured frame.
// The registry hit-tests taps on these pins through getMarkerAroundPoint.
class MobileMarkerManager : public MarkerManager {
    Q_OBJECT
public:
    // A pin image and the rectangle it is drawn at (0, 0, width, height).
    struct BitmapDataInfos {
        QImage image;
        QRect rectangle;
    };

    // Shared by every bitmap set; loaded by the first one built.
    static inline QImage PLUS_CLUSTER_BITMAP_DATA;
    static inline QRect PLUS_CLUSTER_BITMAP_DATA_RECTANGLE;
    // The blank pin's rectangle; none until the first set is built.
    static inline std::optional<QRect> MARKER_RESULT_RECTANGLE;
    static constexpr int HIGHLIGHT_WIDTH = 2;
    // Alpha, red, green, blue; every set built copies the theme's colour into it.
    static inline quint32 HIGHLIGHT_COLOR = 0xFFFF0000;
    // Alpha 0: the bitmap is cleared fully transparent.
    static constexpr quint32 FILL_BACKGROUND = 0x00FFFFFF;
    // Pixels: the largest side of a pin taken from an icon, and the smallest.
    static constexpr int MAX_PIN_SIZE = 512;
    static constexpr int MIN_PIN_SIZE = 1;

    static inline const QString NO_PROX_SEARCH = QStringLiteral("Impossible de trouver ");
    static inline const QString ICON_LOAD_ERROR = QStringLiteral("Erreur lors du chargement d'un icone");
    static inline const QString NO_PIN_YET =
        QStringLiteral("Attention, l'image n'a pas pu être récupérée (mauvais chemin vers web)");
    static inline const QString NO_BITMAP_DATA = QStringLiteral("Impossible de récupérer la BitmapData associée");

    explicit MobileMarkerManager(QObject* parent = nullptr);
    ~MobileMarkerManager() override;

    // 1.5 on 320 dpi screens, 1 on the others.
    static double getScaleFactor();
    // Where every set looks up the icon of the proximity search named by its
    // id (the application's proximity-search manager); none leaves the blank pin.
    static void setProxSearchManager(IMapProxSearchManager* manager);
    static IMapProxSearchManager* proxSearchManager();

    // Stores the id, then looks up the icon of the proximity search of that name.
    void setId(const QString& id) override;
    // Makes the group insensitive to input (the registry hit-tests taps
    // itself), follows its size and adds this set's bitmap on top of it.
    void setMarkersContainer(OverlayCanvas* container) override;

    // Clears the bitmap, then places and paints the pins.
    void refreshMarkersPosition(Event* event = nullptr) override;
    // Also shows or hides the bitmap.
    void setVisibility(bool visible) override;

    // The nearest visible displayed marker whose painted middle lies strictly
    // within `maxSquaredDistance` (pixels squared) of (px, py), with its squared
    // distance; none and infinity when there is none. Equal distances keep the first.
    std::pair<IMarkerPtr, double> getMarkerAroundPoint(double px, double py, double maxSquaredDistance) const;

    // The bitmap the pins are painted into, the size of the markers group.
    const QImage& overlayBitmap() const { return m_overlay; }
    // The element that shows the bitmap in the markers group; none before the group.
    MarkerBitmapElement* bitmapElement() const;
    // The set's own pin and its drawn rectangle; none until an icon or the blank pin is taken.
    const QImage& pinImage() const { return m_pinImage; }
    const std::optional<QRect>& pinRectangle() const { return m_pinRectangle; }
    const QImage& blankBitmapData() const { return MARKER_BLANK_BITMAP_DATA; }

    // Takes an icon for the set's pin as it arrives from a URL or from bytes
    // (scaled by getScaleFactor), then repaints. A null image changes nothing.
    void takeLoadedIcon(const QImage& content);

protected:
    IMarkerPtr getMarkerInstance() override;
    // Pins are painted, never added to the group.
    void addToContainer(const IMarkerPtr& marker) override;
    void removeFromContainer(const IMarkerPtr& marker) override;
    void placeMarker(const IMarkerPtr& marker) override;

    // The pin for a marker; none when it is not to be painted.
    virtual std::optional<BitmapDataInfos> getBitmapDataInfosForMarker(const IMarkerPtr& marker);
    // Where a cluster's badge goes relative to its pin's top-right corner.
    virtual QPointF getClusterOffset(const IMarkerPtr& marker);

    // A new marker sized as `rectangle`.
    IMarkerPtr makeMarker(const QRect& rectangle) const;
    // Looks up the icon of the proximity search named by the id.
    void lookUpIcon();

    QImage MARKER_BLANK_BITMAP_DATA;

private:
    void createOverlay();
    void onContainerResized();
    void loadIconUrl(const QString& url);
    // The icon store's answer: a key and an image, or a key and bytes.
    void takeIconAnswer(const QString& key, const QByteArray& bytes, const QImage& image);
    void takeStoredIcon(const QImage& image);
    // Paints the highlight frame of a pin whose top-left corner is (x, y).
    void paintHighlight(double x, double y, const QRect& rectangle);
    void updateElement();

    QImage m_overlay;
    QPointer<MarkerBitmapElement> m_bitmapElement;
    QImage m_pinImage;
    std::optional<QRect> m_pinRectangle;
    std::optional<QPointF> m_clusterOffset;
    // Open while a refresh paints its pins.
    std::unique_ptr<QPainter> m_painter;
    ImageLoader* m_iconLoader = nullptr;
    // Answers for an earlier id are dropped.
    quint64 m_iconGeneration = 0;
    QMetaObject::Connection m_resizeConnection;
};
