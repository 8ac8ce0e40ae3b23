#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>

class QGraphicsItem;

// Whether two display nodes overlap by their drawn pixels, not merely by their
// bounds: both are drawn into offscreen bitmaps covering the overlap of their
// bounds within what their clipping ancestors show (the map widget), at most
// MAX_MASK_SIDE pixels on a side each, and the pixels drawn by both are looked
// for. Rectangles are in scene coordinates. Every drawn pixel counts, invisible (alpha 0) strokes and
// fills included, as they make pointer hit areas.
class HitTest {
public:
    static inline const QString INVALID_ACCURACY = QStringLiteral("ArgumentError: Error #5001: Invalid value for accuracy");
    static constexpr int INVALID_ACCURACY_NUMBER = 5001;

    // Accuracy is test-bitmap pixels per screen pixel along each axis; 0 or less
    // is a programming fault, logged, and gives no hit.
    static bool complexHitTestObject(QGraphicsItem* first, QGraphicsItem* second, double accuracy = 1);
    static QRectF complexIntersectionRectangle(QGraphicsItem* first, QGraphicsItem* second, double accuracy = 1);
    // The overlap of the nodes' bounds (their subtrees included); empty when either
    // is outside a scene or they do not meet.
    static QRectF intersectionRectangle(QGraphicsItem* first, QGraphicsItem* second);
    // The transform a node is drawn with into the bitmap covering `rect`.
    static QTransform getDrawMatrix(const QGraphicsItem* node, const QRectF& rect, double accuracy);

    // Bounds of a node and its visible descendants, in scene coordinates.
    static QRectF sceneBounds(const QGraphicsItem* node);

    // The largest side of one coverage mask, in mask pixels; a larger overlap
    // is tested mask by mask. Tests may lower it.
    static constexpr int MAX_MASK_SIDE = 1024;
    static void setMaxMaskSide(int side);
    // The largest mask drawn since the last reset, for tests.
    static QSize largestMaskSize();
    static void resetLargestMaskSize();

private:
    // The overlap of the nodes' bounds within what clipping ancestors show; none
    // when there is nothing to test (the accuracy fault is logged).
    static std::optional<QRectF> testedArea(QGraphicsItem* first, QGraphicsItem* second, double accuracy);
    // The pixels drawn by both nodes over `r`, in pixels of the mask of the
    // whole of `r`: empty when none, none when a mask could not be made.
    static std::optional<QRect> sharedPixels(QGraphicsItem* first, QGraphicsItem* second, const QRectF& r,
                                             double accuracy, bool firstOnly);
};
