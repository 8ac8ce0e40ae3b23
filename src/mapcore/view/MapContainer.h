#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/view/MapInputRelay.h"
#include "mapcore/layers/MapLayer.h"
#include "mapcore/vector/MapVectorServices.h"
#include "mapcore/vector/PointReference.h"
#include "mapcore/vector/SelectionManager.h"

#include <QGraphicsObject>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CommandManager;
class Feature;
class Geometry;
class IGeometryFormatter;
class ILayerConfiguration;
class MapEvent;
class QGraphicsRectItem;
class QTouchEvent;

// The map widget: a display node sized in pixels that shows the layer stack.
// It holds the current extent, converts between map units ("Sys", y up) and
// view pixels ("View", origin top-left, y down), validates and applies every
// extent change, hands it to each layer, and announces it with map events.
class MapContainer : public QGraphicsObject, public IMapView {
    Q_OBJECT
public:
    // Builds the widget's topmost overlay layer; the base map layers register
    // theirs at start-up. Without one the widget gets a plain ComponentLayerBase.
    using ComponentLayerCreator = std::function<MapLayer*(MapContainer*)>;
    static void setComponentLayerCreator(ComponentLayerCreator creator);

    struct Constraints {
        std::optional<QList<double>> zoomResolutions;
        std::optional<QPointF> origin;
        std::optional<MapExtent> maxExtent;
    };

    static inline const QString COMPONENT_LAYER_ID = QStringLiteral("ComponentLayer");
    static inline const QString BACKGROUND_NAME = QStringLiteral("Background");
    static inline const QString EMPTY_MAP_EXTENT = QStringLiteral("Emprise vide ignorée: ");
    static inline const QString COPY_GONE = MapVectorServices::COPY_GONE;

    explicit MapContainer(double width = 320, double height = 240, QGraphicsItem* parent = nullptr);
    ~MapContainer() override;

    bool forceExtent() const { return m_forceExtent; }
    void setForceExtent(bool force) { m_forceExtent = force; }
    double mapWidth() const override { return m_mapWidth; }
    double mapHeight() const override { return m_mapHeight; }
    const std::optional<MapExtent>& initialExtent() const { return m_initialExtent; }
    void setInitialExtent(const std::optional<MapExtent>& extent) { m_initialExtent = extent; }
    const std::optional<MapExtent>& constraintExtent() const { return m_constraintExtent; }
    void setConstraintExtent(const std::optional<MapExtent>& extent) { m_constraintExtent = extent; }
    // Not owned.
    const QList<ILayerConfiguration*>& initialLayers() const { return m_initialLayers; }
    void setInitialLayers(const QList<ILayerConfiguration*>& layers) { m_initialLayers = layers; }
    bool isLinearProjection() const { return m_isLinearProjection; }
    void setIsLinearProjection(bool linear) override { m_isLinearProjection = linear; }

    LayerManager* layerManager() const override { return m_layerManager.get(); }

    // None once removed from the stack.
    MapLayer* componentLayer() const override { return m_componentLayer.data(); }
    SelectionManager* selectionManager() const override { return m_selectionManager.get(); }

    // --- Styles, snapping, selection and edited geometries ---
    // Where the geometry texts of an edit are written; the writer registers itself at start-up.
    static void setGeometryFormatter(std::shared_ptr<IGeometryFormatter> formatter);
    static IGeometryFormatter* geometryFormatter();

    // "SnapPoint", "SnapLine" or "SnapNone" (SnapMode).
    const QString& snapMode() const { return m_vector->snapMode(); }
    void setSnapMode(const QString& mode) { m_vector->setSnapMode(mode); }
    // Features waiting to be pasted; a copy goes with the layer it was made on.
    QList<Feature*> copiedFeatures() const;
    void setCopiedFeatures(const QList<Feature*>& features) override;

    // Style of ordinary geometries and of geometries being drawn.
    GeometryStyle* defaultGeometryStyle() const override { return m_vector->defaultGeometryStyle(); }
    void setDefaultGeometryStyle(const GeometryStyle& style) { m_vector->setDefaultGeometryStyle(style); }
    const GeometryStyle& defaultSelectedGeometryStyle() const { return m_vector->defaultSelectedGeometryStyle(); }
    void setDefaultSelectedGeometryStyle(const GeometryStyle& style)
    {
        m_vector->setDefaultSelectedGeometryStyle(style);
    }
    const GeometryStyle& defaultEditionGeometryStyle() const { return m_vector->defaultEditionGeometryStyle(); }
    void setDefaultEditionGeometryStyle(const GeometryStyle& style) { m_vector->setDefaultEditionGeometryStyle(style); }
    const GeometryStyle& defaultSelectedEditionGeometryStyle() const
    {
        return m_vector->defaultSelectedEditionGeometryStyle();
    }
    void setDefaultSelectedEditionGeometryStyle(const GeometryStyle& style)
    {
        m_vector->setDefaultSelectedEditionGeometryStyle(style);
    }
    const GeometryStyle& defaultSelectionLayerGeometryStyle() const
    {
        return m_vector->defaultSelectionLayerGeometryStyle();
    }
    void setDefaultSelectionLayerGeometryStyle(const GeometryStyle& style)
    {
        m_vector->setDefaultSelectionLayerGeometryStyle(style);
    }

    // The default style that applies to a geometry in its state; a geometry of the
    // selection layer also keeps it as its final style.
    GeometryStyle getGeometryStyle(Geometry* geometry) override;
    void modifyFillColorOnSelection(quint32 color);
    void modifyLineWidthOnSelection(int width);
    // The best vertex or segment point to snap to near a point in map units, over
    // the snappable draw layers; none with snapping off.
    std::optional<PointReference> getBestSnapPoint(const QPointF& point) override;
    QList<Feature*> getSelectedFeatures() const;
    // Pastes copiedFeatures into the working draw layer as one command.
    void pasteSelection(CommandManager* commandManager);
    // [added text, edited text, deleted ids text] of a draw layer, or none.
    std::optional<QStringList> getModGeomFeaturesWithOrvikFormat(const QString& layerId);
    // The edited geometries that were not added, hidden ones included, or none.
    std::optional<QList<Geometry*>> getEditedFeatures(const QString& layerId);
    QString getAllFeaturesWithOrvikFormat();
    std::optional<QString> getFeaturesWithOrvikFormatByMapId(const QString& id);
    QString getLatestModifGeomReport();

    ViewTransform viewTransform() const override
    {
        return {m_extent->west, m_extent->north, (m_extent->east - m_extent->west) / m_mapWidth};
    }
    QGraphicsObject* viewNode() override { return this; }
    const QGraphicsObject* viewNode() const override { return this; }
    MapContainer* mapContainer() override { return this; }
    IDrawVectorLayer* selectedOrTopDrawLayer() const override;

    // Called once by the hosting view.
    void initialize(double width, double height);
    QList<double> getSize() const override { return {m_mapWidth, m_mapHeight}; }
    void setSize(double width, double height, bool applyExtent = true);
    // Sizes the widget to what it is displayed at.
    void onResize();

    bool hasExtent() const override { return m_extent.has_value(); }
    // The current extent, or north 85, south -85, east 180, west -180 before the first.
    MapExtent getExtent() const override;
    void setExtent(const MapExtent& extent, bool useTransitions = true) override;
    // Applies the current extent again; nothing before a first extent.
    void resetExtent() override;
    // Hands the current extent to every layer but those listed.
    void refreshLayersExtent(const std::optional<QStringList>& excludedIds);
    // Stores the extent the server or a tile layer really shows, without asking the layers again.
    void setExtentFromMap(const MapExtent& extent) override;
    MapExtent getValidExtent(const MapExtent& extent);

    // Accepted once: the first tile-cache source defines them.
    void setConstraints(const QList<double>& zoomResolutions, const QPointF& origin, const MapExtent& maxExtent);
    Constraints getConstraintResolutions() const;

    // Map units per pixel.
    double getZoom() const override;
    // Tile level of the view, or -1 when no layer has a tiled source.
    int getZoomLevel() const;
    QRectF getEnvelope(double coeff = 1) const override;
    // Easting as x, northing as y; none without an extent.
    std::optional<QPointF> getCenter() const;
    // x is the height (north - south), y the width (east - west).
    QPointF getSysSize() const;
    QGraphicsScene* getStage() const override { return scene(); }

    // None without an extent (silently) or for a missing point (logged).
    std::optional<QPointF> convertViewToSys(const std::optional<QPointF>& p) const override;
    std::optional<QPointF> convertSysToView(const std::optional<QPointF>& p) const override;

    void onStartPanning();
    void onPanned(const QPointF& delta);
    void onStopPanning();
    void onClickedNoPan();
    void onRendered();

    // Pointer and touch input is relayed to the widget's listeners as
    // MapInputEvents. Raw touch points flow only while touch point input is on;
    // otherwise the platform turns touches into mouse events.
    bool touchPointInput() const { return m_input->touchPointInput(); }
    void setTouchPointInput(bool on);
    // Widget pixels; follows the mouse, or the primary touch point. None before any input.
    std::optional<QPointF> pointerPosition() const override { return m_input->pointerPosition(); }
    // The hosting view reports the pointer leaving its window.
    void onPointerLeave();
    // The hosting view reports that the system took the touches away (the
    // scene does not pass that on to items): every finger down, and a press
    // made of a touch, ends as cancelled, so that nothing of it counts.
    void cancelInput();
    // The hosting view reports the mouse moving with no button down (widget
    // pixels): relayed as a move, as the drawing tools follow the pointer.
    void onPointerHover(const QPointF& pos);

    void addLayerAt(IMapLayer* layer, const QString& position = QStringLiteral("TOP"));
    void switchMapTypeTo(const QString& name, bool google = false, bool hideTileLayers = true);
    // Id of the first visible TMS layer, or a null text.
    QString getVisibleTMS() const;
    IMapLayer* hasGoogleLayer() const;
    // By position in the layer list (newest first), despite the names.
    void setLayerAlphaById(int position, double alpha);
    double getLayerAlphaById(int position) const;

    void addBackground();
    void resizeBackground(double width, double height);

    void lockMapExtentHistory() { m_historyLocked = true; }
    void unlockMapExtentHistory() { m_historyLocked = false; }
    bool isMapExtentHistoryLocked() const { return m_historyLocked; }
    void jumpToPreviousBounds();
    void jumpToNextBounds();

    EventDispatcher* eventParent() const override;
    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    void onLayerInitialized(MapEvent& event);
    void onErrorInitializing(MapEvent& event);
    void applyHistoryEntry(qsizetype index);
    MapExtent extentForGoogle(const MapExtent& extent) const;

    static ComponentLayerCreator& componentLayerCreator();

    bool m_forceExtent = false;
    double m_mapWidth = 320;
    double m_mapHeight = 240;
    std::optional<MapExtent> m_extent;
    std::optional<MapExtent> m_initialExtent;
    std::optional<MapExtent> m_constraintExtent;
    QList<ILayerConfiguration*> m_initialLayers;
    bool m_isLinearProjection = false;
    Constraints m_constraints;
    QGraphicsRectItem* m_background = nullptr;
    QList<MapExtent> m_history;
    qsizetype m_historyCursor = -1;
    bool m_historyLocked = true;
    bool m_placed = false;
    std::unique_ptr<LayerManager> m_layerManager;
    QPointer<MapLayer> m_componentLayer;
    std::unique_ptr<SelectionManager> m_selectionManager;

    // Made right after the selection manager, gone before it.
    std::unique_ptr<MapVectorServices> m_vector;
    std::unique_ptr<MapInputRelay> m_input;
};
