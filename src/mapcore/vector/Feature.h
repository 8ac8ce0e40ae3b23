#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/ISelectable.h"
#include "mapcore/vector/PointReference.h"
#include "mapcore/vector/ShapeInformations.h"
#include "protocol/events/EventDispatcher.h"
#include "protocol/util/HashMap.h"

#include <QGraphicsObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVariant>

#include <optional>

class IVectorLayer;
class IMapView;
class MapContainer;
class PointerEvent;
class VectorLayerEventType;

// One vector object of a vector layer: the server's object (its id and
// attributes) or a shape drawn on the client, with its geometries in order, a
// client-side guid, its selection and edit state and its place in the layer's
// drawing order. A display node, child of its layer's node; its geometries are
// its children, and map events bubble from it to the layer and the widget.
//
// Vertex handles ("edition features") are features too: one small feature per
// vertex of a feature under edit, on the same layer, holding a point copy of
// the vertex and a reference to the vertex itself.
class Feature : public QGraphicsObject, public EventDispatcher, public ISelectable {
    Q_OBJECT
public:
    static inline const QString COPY_SNAP_GEOMETRY = QStringLiteral("Copier la géométrie d'accrochage");
    // Keep-away from both ends of a segment for the segment snap, in pixels.
    static constexpr int SEGMENT_END_TOLERANCE = 2 * Geometry::DEFAULT_MINIMUM_AROUND_TOLERANCE;

    explicit Feature(IVectorLayer* layer = nullptr);
    ~Feature() override;

    // --- Layer ---
    IVectorLayer* getParentLayer() const;
    // Also makes the feature a display child of the layer (not a member of
    // its feature list: the layer's addFeature does that).
    void setParentLayer(IVectorLayer* layer);
    void setParentLayerReference(IVectorLayer* layer);
    // The layer's map widget; none without a layer.
    MapContainer* mapContainer() const;
    // The view of its layer; none off a layer.
    IMapView* mapView() const;

    // --- Identity and attributes ---
    QString guid() const override { return m_guid; }
    // A non-empty text, else a new guid.
    void setGuid(const QString& guid = QString());
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    int originalId() const { return m_originalId; }
    void setOriginalId(int id) { m_originalId = id; }
    const PointPtr& center() const { return m_center; }
    void setCenter(const PointPtr& center) { m_center = center; }
    // An invalid value when absent.
    QVariant getHashedValue(const QString& key) const;
    void setHashedValue(const QString& key, const QVariant& value);
    const HashMap& attributes() const { return m_attributes; }
    // Room for that many attributes, for a reader about to set them.
    void reserveAttributes(int count) { m_attributes.reserve(count); }

    // --- Geometries ---
    const QList<Geometry*>& geometries() const { return m_geometries; }
    Geometry* getGeometryAt(int index) const;
    int getGeometriesNumber() const { return int(m_geometries.size()); }
    // Appends the geometry to the list and the display children.
    void addGeometry(Geometry* geometry);
    // Takes it out of the list and the display; the caller then owns it.
    void removeGeometry(Geometry* geometry);
    // Takes every geometry out and deletes it.
    void removeAllGeometries();
    // Empties every geometry's drawing.
    void clearGeometries();

    // --- Envelope and measures ---
    // The union of the geometries' envelopes, cached; none (with a warning)
    // for a feature without geometry.
    std::optional<QRectF> getEnvelope();
    void resetEnveloppe();
    // Sums of the geometries' measures in the map's projection, -1 when none
    // has one.
    double surface() const;
    double perimeter() const;
    const std::optional<ShapeInformations>& shapeInformations() const { return m_shapeInformations; }

    // --- Flags ---
    bool isSelected() const override { return m_isSelected; }
    void setIsSelected(bool selected);
    // Written to every geometry.
    void setIsEdited(bool edited);
    // Shown with listeners, or hidden leaving the selection.
    void setVisible(bool visible);
    // The layer and the feature are shown.
    bool isVisible() const;
    bool isBeingEdited() const { return m_isBeingEdited; }
    void setIsBeingEdited(bool edited) { m_isBeingEdited = edited; }
    Feature* editionFeatureParent() const { return m_editionFeatureParent.data(); }
    void setEditionFeatureParent(Feature* parent) { m_editionFeatureParent = parent; }
    const std::optional<PointReference>& editionPointReference() const { return m_editionPointReference; }
    void setEditionPointReference(const std::optional<PointReference>& reference)
    {
        m_editionPointReference = reference;
    }
    // None while the feature has none.
    std::optional<QList<Feature*>> editionFeatures() const;
    bool isEdition() const { return !m_editionFeatureParent.isNull(); }
    // On a draw layer marked as snap / as the selection layer.
    bool isSnap() const;
    bool isPartOfSelectionLayer() const;
    // The snap layers' features copy themselves from a context menu.
    bool hasContextMenu() const { return m_hasContextMenu; }
    // The context menu's entry: the widget's copied features become one copy of this one.
    void copySnapGeometry();

    // --- Selection ---
    void select() override;
    void deselect() override;

    // --- Drawing order ---
    // The layer paints this feature alone; to the front of the layer on request.
    void redrawMe(bool bringToFront = false);
    void bringToFont();
    void bringToBack();

    // --- Events ---
    void addListeners();
    void removeListeners();
    void onModification(const VectorLayerEventType& type);
    // Dispatches this feature's and its layer's measures on the map widget,
    // for the listeners there are.
    void calculateShapeInformations();

    // --- Style ---
    void modifyFillColor(quint32 color);
    void modifyLineWidth(int width);

    // --- Life off its layer ---
    // A command that can bring the feature back holds it (FeatureHold): off its
    // layer it is freed only once nothing holds it.
    void retain() { ++m_retained; }
    void release();
    bool isRetained() const { return m_retained > 0; }

    // --- Copy and destruction ---
    // On the same layer (a display child, not in its list), copies of the
    // geometries, a new guid, id -1 and no attributes.
    Feature* clone();
    void destroy();

    // --- Vertex handles ---
    // None when one stands for that geometry and vertex already, for a
    // handle, or off a basic vector layer. index -1: found by coordinates.
    Feature* createEditionFeature(Geometry* geometry, const PointPtr& vertex, int index = -1);
    void createEditionFeatures();
    Feature* createEditionFeatureFromPointReference(const PointReference& reference);
    bool hasEditionFeatures() const;
    // By identity of the geometry and of the vertex.
    bool hasEditionFeature(const Geometry* geometry, const PointPtr& vertex) const;
    Feature* getEditionFeature(const Geometry* geometry, const PointPtr& vertex) const;
    Feature* getEditionFeatureAt(int index) const;
    // By coordinates of a vertex of the geometry at that position.
    Feature* getEditionFeatureFromGeometryAndPointIndexes(int geometryIndex, const Point& point) const;
    // All of them, or the unselected ones; the guids of those deleted that were selected.
    QStringList deleteEditionFeatures(bool all = false);
    // Its guid, or a null text when it is not one of this feature's handles.
    QString deleteEditionFeature(Feature* editionFeature, bool notify = true);
    QStringList deleteEditionFeaturesOnEverythingButMe();

    // --- Searches ---
    // The nearest pixel vertex over the geometries (the earlier on a tie);
    // a reference with no point and index -1 when none is near.
    PointReference hasPointAroundPointView(const QPointF& p) const;
    QList<Geometry::Segment> getIntersectingSegments(const QPointF& p) const;
    QList<Geometry::Segment> getIntersectingSegmentsSys(const QPointF& p, double scale) const;
    // The foot of the perpendicular on the nearest candidate segment within
    // 6 x scale of its line and at least 20 x scale from both its ends.
    std::optional<PointReference> getClosestPointOnASegment(const QPointF& p) const;
    std::optional<PointReference> getClosestPointOnASegmentSys(const QPointF& p, double scale) const;
    // The first vertex with those coordinates.
    PointPtr getPointFromCoordinates(const Point& point) const;
    bool hasPoint(const Point& point) const { return getPointFromCoordinates(point) != nullptr; }

    // --- Moving vertices ---
    // Subtracts the offset from every vertex, when selected.
    void addOffsetToSysPoints(const QPointF& offset);
    // Each geometry transformed and marked edited.
    void transformGeometries(const QTransform& matrix);

    EventDispatcher* eventParent() const override;
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    friend class Geometry;

    QGraphicsItem* layerNode() const;
    std::optional<PointReference> closestPointOnSegments(const QList<Geometry::Segment>& segments,
                                                         const QPointF& p, double scale) const;
    void dispatchFeatureEvent(const QString& type, PointerEvent& pointer);
    void onMouseOver(PointerEvent& event);
    void onMouseOut(PointerEvent& event);
    void onRollOver(PointerEvent& event);
    void onRollOut(PointerEvent& event);
    void onMouseMove(PointerEvent& event);

    QString m_guid;
    IVectorLayer* m_layer = nullptr;
    QPointer<QObject> m_layerGuard;
    int m_id = -1;
    int m_originalId = -1;
    PointPtr m_center;
    HashMap m_attributes;
    std::optional<QRectF> m_envelope;
    bool m_isSelected = false;
    QPointer<Feature> m_editionFeatureParent;
    std::optional<PointReference> m_editionPointReference;
    std::optional<QList<QPointer<Feature>>> m_editionFeatures;
    bool m_isBeingEdited = false;
    std::optional<ShapeInformations> m_shapeInformations;
    bool m_hasContextMenu = false;
    int m_retained = 0;
    QList<Geometry*> m_geometries;
};
