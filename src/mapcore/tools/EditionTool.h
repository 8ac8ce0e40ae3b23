#pragma once

#include "mapcore/tools/IEditionTool.h"
#include "mapcore/vector/Point.h"
#include "mapcore/vector/PointReference.h"
#include "mapcore/tools/Tool.h"

#include <QPointer>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

class AddFeatureMacroCommand;
class DrawVectorLayer;
class Geometry;
class MapInputEvent;
class SurfaceItem;

// Base of the drawing tools: the draw layer a shape goes to, the shape macro
// (every vertex a vertex command, so a finished shape is announced by
// "onFeatureComplete"), the snap search with its red indicator and the snap
// path that follows a snapped line or polygon. A tool that also implements
// IDrawSelectionTool draws on the map's selection layer and announces each
// finished shape with a DrawSelectionEvent.
class EditionTool : public Tool, public IEditionTool {
    Q_OBJECT
public:
    static inline const QString GEOMETRY_TYPE_NOT_OVERRIDDEN =
        QStringLiteral("EditionTool::getGeometryType doit etre overriden par l'outil");
    static inline const QString NO_SELECTION_LAYER = QStringLiteral(
        "Attention, on essaie d'utiliser un outil de sélection alors que l'on a pas ajouté de couche de sélection");
    static inline const QString LAYER_KEPT_FOR_LATER =
        QStringLiteral("Changement de couche de dessin sélectionnée pendant le dessin, mise en mémoire");
    static inline const QString LAYER_SWITCHED = QStringLiteral("Switch vers la nouvelle couche de dessin sélectionnée");
    static inline const QString NO_START_GEOMETRY =
        QStringLiteral("Impossible de déterminer la géométrie d'accrochage de départ");
    // The snap indicator: a filled red dot, in pixels.
    static constexpr double SNAP_INDICATOR_RADIUS = 4;
    static constexpr quint32 SNAP_INDICATOR_COLOR = 0xFF0000;

    explicit EditionTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);
    ~EditionTool() override;

    // Base activation, then the selected or top draw layer, and the tooltips hidden.
    void activate() override;
    // Also removes the indicator and shows the tooltips again.
    void removeListeners() override;

    // The selection layer for a selection drawing tool (none, logged, without one).
    DrawVectorLayer* drawLayer() const;
    // While a shape is being drawn the layer waits until it is finished.
    void setDrawLayer(IDrawVectorLayer* layer) override;
    const std::shared_ptr<AddFeatureMacroCommand>& macroCommand() const { return m_macroCommand; }
    void setMacroCommand(const std::shared_ptr<AddFeatureMacroCommand>& macro) { m_macroCommand = macro; }
    bool isDrawing() const { return m_isDrawing; }
    void setIsDrawing(bool drawing) { m_isDrawing = drawing; }
    // The draw layer exists and is visible.
    bool isDrawable() const;
    // Selection drawing tools: a shape was finished with the control key held.
    bool continuousDrawing() const { return m_continuousDrawing; }

    // Starts a shape at the first vertex; the vertex is a command of the shape.
    void addPointToGeometry(const PointPtr& point, bool refresh = true);
    // Ends the shape being drawn; without an event the tool is being switched off.
    virtual void finishShape(const MapInputEvent* event = nullptr);
    // The geometry kind drawn; the base has none (logged, -1).
    virtual int getGeometryType() const;

    // The snap point near a point in map units, the indicator following it.
    std::optional<PointReference> getSnapPoint(const QPointF& point);
    // The vertices that lead along the snapped geometry from the start
    // reference's vertex to the end reference's, by the shorter way (the
    // ring taken as closed), in "SnapLine" mode only.
    std::optional<PointList> getSnapPointLine(const std::optional<PointReference>& start,
                                              const std::optional<PointReference>& end,
                                              const PointPtr& avoid = {}) const;
    // At a point of the map widget, in pixels.
    void displaySnapIndicator(const QPointF& viewPoint);
    SurfaceItem* getSnapIndicator() const;
    void destroySnapIndicator();

protected:
    // The geometry of the shape being drawn, or of the last one.
    Geometry* currentGeometry() const;
    // A point of the map widget in map units; none before the map has an extent.
    std::optional<QPointF> toSys(const QPointF& viewPoint) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isSelectionTool() const;
    void endContinuousDrawing(bool addToSelection);

    QPointer<DrawVectorLayer> m_drawLayer;
    QPointer<DrawVectorLayer> m_pendingDrawLayer;
    std::shared_ptr<AddFeatureMacroCommand> m_macroCommand;
    bool m_isDrawing = false;
    QPointer<SurfaceItem> m_snapIndicator;
    bool m_continuousDrawing = false;
    bool m_listensToKeys = false;
};
