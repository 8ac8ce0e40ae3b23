#pragma once

#include "map/editing/EdtionFeatureModel.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/markers/MobileMarkerManager.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/Feature.h"
#include "protocol/ui/SimpleConfirmPopUp.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class AddFeatureMacroCommand;
class DrawVectorLayer;
class Event;
class IModifGeomManager;
class MapEvent;
class MapInputEvent;
class PopUpCloseEvent;

// The pins of a geometry edit: one per vertex of the edit layer's shapes. A
// hold on a pin grabs its vertex, which follows the finger as a raised copy
// of the pin and is dropped at its new place, or into the delete zone at the
// top of the map to delete the vertex or its whole shape; a hold anywhere else
// adds a vertex to the edit's one new shape (or places the new point).
class ModifGeomMarkerManager : public MobileMarkerManager {
    Q_OBJECT
public:
    static inline const QString NO_EDIT_LAYER =
        QStringLiteral("Impossible de trouver le layer de modification géométrique");
    static inline const QString REMOVAL_TITLE = QStringLiteral("Confirmation");
    static inline const QString REMOVAL_TEXT = QStringLiteral("Voulez-vous supprimer le point ou toute la forme?");
    static inline const QString REMOVE_POINT_LABEL = QStringLiteral("Le point");
    static inline const QString REMOVE_SHAPE_LABEL = QStringLiteral("La forme");
    // Feature id of the shape built during the edit.
    static constexpr int NEW_FEATURE_ID = -1;
    // Pixels from the hold to a pin's middle: strictly less grabs it.
    static constexpr double GRAB_DISTANCE = 44;
    // The hold listener runs before the map's information query.
    static constexpr int CLICK_MAP_INFO_PRIORITY = 3;
    // The badge's middle lies this many pixels right of the pin's axis and below its top.
    static constexpr double CLUSTER_BADGE_SHIFT = 8;

    // Made once; all three share one size and are not scaled for the density.
    static const QImage& ADDED_MARKER_BITMAP_DATA();
    static const QImage& EDITED_MARKER_BITMAP_DATA();
    static const QImage& DELETED_MARKER_BITMAP_DATA();
    // Height of the raised pin above its vertex and of the delete zone: 90
    // pixels at 160 dpi, in proportion otherwise; set whenever a manager is built.
    static inline int MARKER_EDITION_OFFSET_TOP = 90;
    static int editionOffsetTopFor(int dotsPerInch) { return 90 * dotsPerInch / 160; }

    explicit ModifGeomMarkerManager(IModifGeomManager* modifGeomManager = nullptr, QObject* parent = nullptr);
    ~ModifGeomMarkerManager() override;

    // The edit layer's name; no icon is looked up for it.
    void setId(const QString& id) override;
    // Also takes the map's holds, before the information query.
    void setMapContainer(MapContainer* container) override;

    // Holds count only while it has an edit layer on the map; its end drops
    // the adding and dragging state.
    IModifGeomManager* modifGeomManager() const { return m_modifGeomManager; }
    void setModifGeomManager(IModifGeomManager* manager);
    // Where shapes are added and deleted; the map manager's when none is set.
    CommandManager* commandManager() const;
    void setCommandManager(CommandManager* manager) { m_commandManager = manager; }

    // GeometryType of the shape that holds create.
    int geometryType() const { return m_geometryType; }
    void setGeometryType(int type) { m_geometryType = type; }

    // Finds the edit layer and puts a pin on every vertex of its points,
    // lines and polygons.
    void init();
    // The edit layer: the map's draw layer whose id is this set's id.
    DrawVectorLayer* editLayer() const;

    // Adds a vertex to the new shape at a point in map units, or in the map's pixels.
    void addMarkerAtPositionSys(const QPointF& point);
    void addMarkerAtPosition(const QPointF& pixel);

    // Minimum finger travel before the raised pin follows; off (-1) by default.
    double panDeltaMin() const { return m_panDeltaMin; }

    // The state of the adding and of a drag.
    Feature* addedFeature() const { return m_addedFeature.data(); }
    const IMarkerList& addedMarkers() const { return m_addedMarkers; }
    int geometryMarkerIndex() const { return m_geometryMarkerIndex; }
    MarkerBitmapElement* editionMarker() const { return m_editionMarker.data(); }
    const IMarkerPtr& editionMarkerReference() const { return m_editionMarkerReference; }
    bool inDeleteZone() const { return m_inDeleteZone; }
    bool isDragging() const { return m_editionMarkerReference != nullptr; }
    // The removal question while it waits for an answer.
    SimpleConfirmPopUp* removalPopUp() const { return m_removalPopUp.data(); }

protected:
    IMarkerPtr getMarkerInstance() override;
    QString getClusterUniqueId(const IMarkerList& group) override;
    std::optional<BitmapDataInfos> getBitmapDataInfosForMarker(const IMarkerPtr& marker) override;
    QPointF getClusterOffset(const IMarkerPtr& marker) override;
    // A tap on a vertex pin opens nothing.
    void openBubble(const IMarkerPtr& marker) override;

private:
    void onClickMapInfo(MapEvent& event);
    void onEditionEnded(Event& event);
    void onDragMove(MapInputEvent& event);
    void onDragEnd(MapInputEvent& event);

    // The pin picture of a vertex marker; none when its shape left the layer.
    const QImage* pinFor(const EdtionFeatureModel& vertex) const;
    void startDragging(const IMarkerPtr& marker, const QPointF& holdPixel);
    void followFinger(const QPointF& pixel);
    void drop(const QPointF& pixel);
    void abandonDrag();
    void moveVertex(const IMarkerPtr& marker, const QPointF& pixel);
    void askRemoval(const IMarkerPtr& marker);
    void onRemovalAnswer(const QString& answer, const IMarkerPtr& marker);
    void removeVertex(const IMarkerPtr& marker);
    void removeShape(Feature* feature);
    void resetAdding();
    void clearDrag();
    void listenToDrag(bool listen);
    void dispatchDragEvent(const QString& type);

    IModifGeomManager* m_modifGeomManager = nullptr;
    QPointer<CommandManager> m_commandManager;
    int m_geometryType = 0;
    QPointer<Feature> m_addedFeature;
    std::shared_ptr<AddFeatureMacroCommand> m_addMacro;
    IMarkerList m_addedMarkers;
    int m_geometryMarkerIndex = 0;
    QPointer<MarkerBitmapElement> m_editionMarker;
    QImage m_editionMarkerImage;
    IMarkerPtr m_editionMarkerReference;
    bool m_inDeleteZone = false;
    QPointF m_lastPosition;
    QPointF m_dragStart;
    bool m_moved = false;
    double m_panDeltaMin = -1;
    // Where the drag listeners were attached, and whether they are touch ones.
    QPointer<MapContainer> m_dragSource;
    bool m_dragByTouch = false;
    QPointer<MapContainer> m_clickSource;
    QPointer<SimpleConfirmPopUp> m_removalPopUp;
};
