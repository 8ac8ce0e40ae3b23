#pragma once

#include <QRectF>
#include <QString>
#include <QTransform>

class QGraphicsItem;

// Whether two display nodes overlap by their drawn pixels, not merely by their
// bounds: both are drawn into a small offscreen bitmap covering the overlap of
// their bounds, and the pixels drawn by both are looked for. Rectangles are in
// scene coordinates. Every drawn pixel counts, invisible (alpha 0) strokes and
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
};
