#pragma once

#include "mapcore/vector/VectorLayer.h"

#include <QPointer>

class CommandManager;
class IRequestHandler;

// The vector layer placed on maps: role flags, adding and removing features with
// their events, panning (the layer only moves while the map is dragged),
// visibility and bulk removal.
class BasicVectorLayer : public VectorLayer {
    Q_OBJECT
public:
    static inline const QString NO_FEATURE = QStringLiteral("Impossible de supprimer la feature, feature null");
    static inline const QString NOT_IN_LAYER =
        QStringLiteral("Impossible de supprimer la feature, le layer ne contient pas la feature");
    static inline const QString NOT_A_CHILD =
        QStringLiteral("Impossible de supprimer la feature, l'objet n'est pas un enfant de l'appelant");
    static inline const QString EMPTY_LAYER = QStringLiteral("Aucune géométrie sur le layer, suppression annulée");

    // The extent and the request handler are not used.
    BasicVectorLayer(IMapView* container, const MapTypeOptions& options,
                     const std::optional<MapExtent>& extent = std::nullopt, IRequestHandler* requestHandler = nullptr);

    bool isSnapLayer() const { return m_isSnapLayer; }
    void setIsSnapLayer(bool snap) { m_isSnapLayer = snap; }
    bool isModGeomLayer() const { return m_isModGeomLayer; }
    void setIsModGeomLayer(bool modGeom) { m_isModGeomLayer = modGeom; }
    bool isSelection() const { return m_isSelection; }
    void setIsSelection(bool selection) { m_isSelection = selection; }
    bool isSnappable() const { return m_isSnappable; }
    void setIsSnappable(bool snappable) { m_isSnappable = snappable; }

    // Paints; the renderer reads the widget's extent.
    void setExtent(const MapExtent& extent) override;
    using VectorLayer::paint;
    void paint(const std::optional<QList<Feature*>>& features = std::nullopt) override;
    void addFeature(Feature* feature) override;
    void removeFeature(Feature* feature, bool notify = true) override;
    void onModification(const VectorLayerEventType& type) override;
    void show() override;
    void hide() override;
    void destroy() override;
    bool isBasicVectorLayer() const override { return true; }

    void removeAllFeatures(CommandManager* commandManager, bool registerCommand = true);
    void removeAllFeaturesBulk(bool repaint = false);

    void onMapPanned(MapEvent& event) override;
    void onMapStopPanning(MapEvent& event) override;
    void onMapZoomed(MapEvent& event) override;
    void onRenderFinished(Event& event) override;

protected:
    void disableMouseEvents();
    void enableMouseEvents();

private:
    void setFeaturesMouseEnabled(bool enabled);
    // Out of the layer and out of the scene; between begin and end, the scene
    // removals wait for the end and are done together.
    void leaveDisplay(Feature* feature);
    void beginSceneExits();
    void endSceneExits();

    int m_sceneExits = 0;
    QList<QPointer<Feature>> m_leaving;
    // The drawing count at which every geometry's pointer input was last switched
    // off: a pan switches it off at every step, and once is enough until the
    // features change.
    std::optional<quint64> m_mouseOffAt;

    bool m_isSnapLayer = false;
    bool m_isModGeomLayer = false;
    bool m_isSelection = false;
    bool m_isSnappable = true;
};
