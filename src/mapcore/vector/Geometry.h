#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/render/IDrawingSurface.h"
#include "mapcore/vector/Point.h"
#include "protocol/events/EventDispatcher.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

class Feature;

// What every geometry shares: the vertices in map units ("Sys", the model:
// read, edited, measured, written back) and in view pixels ("View", refilled
// by the renderer at each paint, used only by the pixel hit tests), the
// style, the state flags, the cached envelope and the hit tests.
//
// A geometry is a display node, child of its feature's node; it replays the
// drawing the renderer recorded on its surface and dispatches the pointer
// events (PointerEvent) that reach it, which bubble to the feature.
//
// Rings: a kind numbers its vertices flat across its rings (one ring for the
// base kind and lines; the outer ring then the inner rings of a polygon).
// Segments join consecutive vertices of one ring; only the rings of a polygon
// are closed, so only they have the segment from their last vertex back to
// their first.
class Geometry : public QGraphicsObject, public EventDispatcher {
    Q_OBJECT
public:
    // View pixels.
    static constexpr int DEFAULT_MINIMUM_AROUND_TOLERANCE = 10;
    static constexpr int DEFAULT_MINIMUM_SEGMENT_TOLERANCE = 6;
    static inline const QString CLONE_NOT_IMPLEMENTED =
        QStringLiteral("La méthode clone() doit être implémentée par les classes héritant de Geometry");

    // The outcome of the vertex hit test in pixels. The index is that of the
    // vertex in pointsSys (see pushViewPoint), -1 when none was hit.
    struct PointAround {
        PointPtr point; // the pixel vertex
        double distance = std::numeric_limits<double>::infinity();
        Geometry* geometry = nullptr;
        int index = -1;
    };

    // A candidate segment of the segment search, from a to b (pixels or map
    // units, as searched); index is the pointsSys index of a.
    struct Segment {
        QPointF a;
        QPointF b;
        Geometry* geometry = nullptr;
        int index = -1;
    };

    // Attaches to the feature when one is given. The kinds set their own
    // vertices and the hole flag in their constructors.
    explicit Geometry(Feature* feature = nullptr, const PointList& points = {}, bool isHole = false);
    ~Geometry() override;

    // The kind number (GeometryType); -1 for the base kind.
    virtual int geometryType() const { return -1; }

    Feature* parentFeature() const;
    // Leaves the previous feature and joins this one (none: nothing).
    void setParentFeature(Feature* feature);

    bool isHole() const { return m_isHole; }
    void setIsHole(bool hole) { m_isHole = hole; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    double zoomMemory() const { return m_zoomMemory; }
    void setZoomMemory(double unitsPerPixel) { m_zoomMemory = unitsPerPixel; }
    bool isSymbol() const { return m_isSymbol; }
    void setIsSymbol(bool symbol) { m_isSymbol = symbol; }
    bool rendererEventListenersAdded() const { return m_rendererEventListenersAdded; }
    void setRendererEventListenersAdded(bool added) { m_rendererEventListenersAdded = added; }

    // Vertices in map units. The kinds that keep rings give a list built from
    // them (the same point objects): change the vertices through the
    // operations below or the rings, or move a point in place.
    virtual PointList pointsSys() const;
    // Adopts the list (the same point objects).
    virtual void setPointsSys(const PointList& points);
    PointList clonedPointsSys() const { return Point::cloneList(pointsSys()); }

    // Pixel vertices of the last paint, in the order recorded.
    const QList<QPointF>& pointsView() const { return m_pointsView; }
    QList<QPointF> clonedPointsView() const { return m_pointsView; }
    std::optional<QPointF> getPointViewAt(int index) const;
    // The pointsSys index of a pixel vertex, -1 outside the pixel list.
    int sysIndexOfViewIndex(int viewIndex) const;
    // Replaces the pixel list by an empty one.
    void resetViewPoints();
    // Records a pixel vertex (ignored while being drawn). sysIndex is the
    // pointsSys index of the vertex it stands for; the default is the pixel
    // list's own position, right when every vertex is recorded in order. A
    // renderer that leaves out a vertex passes the index of the ones after
    // it, so that a vertex found in pixels is the same vertex in map units.
    virtual void pushViewPoint(const QPointF& point, int sysIndex = -1);

    // Style rule: the first style given to an unselected geometry becomes its
    // final style and stays; the final style, when there is one, is what a
    // read gives (and a read then clears the dirty flag).
    GeometryStyle* geometryStyle();
    // Copied; ignored for none, for the own style itself, or when not dirty.
    void setGeometryStyle(const GeometryStyle* style);
    GeometryStyle* finalGeometryStyle() const { return m_finalGeometryStyle ? &*m_finalGeometryStyle : nullptr; }
    // Copied; ignored for none or the final style itself.
    void setFinalGeometryStyle(const GeometryStyle* style);
    bool dirtyGeometryStyle() const { return m_dirtyGeometryStyle; }
    void setDirtyGeometryStyle(bool dirty) { m_dirtyGeometryStyle = dirty; }

    QGraphicsItem* geometryHitArea() const { return m_geometryHitArea; }
    // The previous hit area is removed and deleted; the new one (the
    // geometry takes it) becomes a child.
    void setGeometryHitArea(QGraphicsItem* hitArea);

    bool isBeingDrawn() const { return m_isBeingDrawn; }
    void setIsBeingDrawn(bool drawn);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    bool isAdded() const { return m_isAdded; }
    // True first reports a geometry change to the feature's layer.
    void setIsAdded(bool added);
    bool isEdited() const { return m_isEdited; }
    void setIsEdited(bool edited);

    // Those of the feature; false without one.
    bool isSnap() const;
    bool isPartOfSelectionLayer() const;
    // Pixels: 10 without own style, 5 with one.
    int minimalAroundTolerance() const { return m_geometryStyle ? 5 : 10; }

    // In map units, or metres of Lambert-93 for "EPSG:3857"; -1 for a kind
    // without such a measure. The base measures its vertices as a closed ring.
    virtual double getSurface(const QString& code);
    virtual double getPerimeter(const QString& code);

    // None outside 0 to count - 1.
    virtual PointPtr getPointSysAt(int index) const;
    // Outside 0 to count - 1 nothing changes.
    virtual void replacePointSysAt(int index, const PointPtr& point);
    // Inserts before index; at or past the end appends.
    virtual void addPointSysAt(int index, const PointPtr& point);
    // By identity; the former index, or -1 (nothing removed).
    virtual int removePoint(const PointPtr& point);
    virtual void pushSysPoint(const PointPtr& point);
    void concatSysPoints(const PointList& points);
    // All when count is at least the number of vertices; none for 0 or less.
    virtual void deletePointsFromEnd(int count = 1);

    // The cached bounding rectangle in map units (computed on first read).
    virtual std::optional<QRectF> envelope();
    void setEnvelope(const std::optional<QRectF>& envelope) { m_envelope = envelope; }
    // Drops the cache; with propagate, the feature's envelopes too.
    virtual void resetEnveloppe(bool propagate = true);

    // The vertices a drawing may snap to; none for the base kind.
    virtual std::optional<PointList> getSnappablePoints() const { return std::nullopt; }

    // Subtracts (does not add) the offset from every point, in place.
    static void addOffsetToPointArray(const PointList& points, const QPointF& offset);
    // Each vertex, at its place in view pixels, through the matrix and back to
    // map units, replacing it; every vertex, drawn or not.
    virtual void transformMe(const QTransform& matrix);

    // Empties the drawing.
    virtual void clearMe();
    IDrawingSurface* graphics() const { return m_graphics.get(); }
    void setGraphics(std::unique_ptr<IDrawingSurface> graphics);
    // The renderer calls it after drawing, so the node's bounds follow.
    void graphicsChanged();

    void show();
    void hide();
    bool visible() const { return isVisible(); }

    // Pointer input of the geometry (hover events and buttons).
    void setMouseEnabled(bool enabled);
    bool mouseEnabled() const { return acceptHoverEvents(); }

    // Nearest pixel vertex closer than minimalAroundTolerance (strictly; of
    // equal distances the earlier).
    virtual PointAround hasPointAroundPointView(const QPointF& p) const;
    // Segments whose box grown by 6 pixels (6 x scale map units) holds p,
    // bounds included, by index.
    QList<Segment> getIntersectingSegments(const QPointF& p) const;
    QList<Segment> getIntersectingSegmentsSys(const QPointF& p, double scale) const;

    // By coordinates.
    bool hasSysPoint(const Point& point) const { return getPointSysIndex(point) >= 0; }
    int getPointSysIndex(const Point& point) const;

    // Neighbours; none (-1) for the base kind.
    virtual PointPtr getNextPointSys(int) const { return {}; }
    virtual PointPtr getPreviousPointSys(int) const { return {}; }
    virtual int getNextIndex(int) const { return -1; }
    virtual int getPreviousIndex(int) const { return -1; }

    // A new geometry of the same kind on the same feature, with copies of the
    // vertices and this one's effective style; the base kind logs and gives none.
    virtual Geometry* clone();
    // A hook for kinds that hold resources.
    virtual void destroy() {}

    // Flat (start, count) of each ring in pointsSys order.
    virtual QList<std::pair<int, int>> ringRanges() const;
    virtual bool hasClosedRings() const { return false; }

    EventDispatcher* eventParent() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // The list the base operations work on; none for kinds that redefine them.
    virtual PointList* liveList() { return &m_pointsSys; }
    const PointList* liveList() const { return const_cast<Geometry*>(this)->liveList(); }
    // Copies this geometry's effective style onto a copy.
    void copyStyleTo(Geometry* copy);
    // Records a pixel vertex even while being drawn (the text kinds always record).
    void appendViewPoint(const QPointF& point, int sysIndex = -1);

    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

    std::optional<QRectF> m_envelope;

private:
    friend class Feature;

    // Candidates over (coordinates, pointsSys index) pairs in ring order.
    QList<Segment> segmentsAround(const QList<std::pair<QPointF, int>>& vertices, const QPointF& p,
                                  double tolerance) const;
    void dispatchPointer(const QString& type, QGraphicsSceneHoverEvent* event);

    // Set only while the feature lists this geometry (joining lists it,
    // leaving clears it) and cleared by a dying feature: no guard needed.
    Feature* m_parentFeature = nullptr;
    // The feature whose geometry list holds this one, so that joining costs no search.
    Feature* m_listedIn = nullptr;
    bool m_isHole = false;
    int m_id = 0;
    // Held in place: giving a geometry its style copies values, no allocation.
    std::optional<GeometryStyle> m_geometryStyle;
    mutable std::optional<GeometryStyle> m_finalGeometryStyle;
    bool m_dirtyGeometryStyle = true;
    double m_zoomMemory = 0;
    QGraphicsItem* m_geometryHitArea = nullptr;
    bool m_isBeingDrawn = false;
    bool m_isSelected = false;
    bool m_isSymbol = true;
    bool m_rendererEventListenersAdded = false;
    bool m_isAdded = false;
    bool m_isEdited = false;
    PointList m_pointsSys;
    QList<QPointF> m_pointsView;
    QList<int> m_viewSysIndexes;
    std::unique_ptr<IDrawingSurface> m_graphics;
};
