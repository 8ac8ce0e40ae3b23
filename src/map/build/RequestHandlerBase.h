#pragma once

#include "mapcore/layers/IRequestHandler.h"

#include <QObject>
#include <QPointer>

class VYServerImageLayer;

// The answer reader of every command the server answers with a map image,
// and the parts of the image-layer contract that do not send anything.
class RequestHandlerBase : public QObject, public IRequestHandler {
    Q_OBJECT
public:
    static inline const QString NO_LAYER_FOR_TOOLTIPS =
        QStringLiteral("Layer Orvik non initialisé lors du passage de la configuration des tooltips");
    static inline const QString LOADING_ERROR = QStringLiteral("Erreur lors du chargement: ");
    static inline const QString NO_EXTENT_IN_ANSWER =
        QStringLiteral("Réponse de carte sans emprise complète, emprise conservée");

    explicit RequestHandlerBase(MapContainer* container, QObject* parent = nullptr);
    ~RequestHandlerBase() override;

    MapContainer* mapContainer() const;
    void setMapContainer(MapContainer* container) override;

    // Sends nothing here; see RequestHandler.
    void getMapFromExtent(const MapExtent& extent) override;
    // Safe to call after the handler is gone: the answer is then ignored.
    MapAnswerCallback sendToMapCallback() override;
    // Applies one map answer (image, hover zones, scale bar, copyrights) and
    // announces "onMapReceived", or "onNoMapObjects" when it has no image.
    void readMapAnswer(const pugi::xml_node& answer);

    IMapLayer* mapLayer() const override;
    // The registered layer when it is the server-image layer.
    VYServerImageLayer* serverImageLayer() const;

    bool isLocked() const { return m_isLocked; }
    void lock() override { m_isLocked = true; }
    void unlock() override { m_isLocked = false; }

    void setReferencedLayer(IMapLayer* layer) override;
    // Stale map requests are dropped by the request queue itself.
    void killCurrentRequests() override {}
    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration) override;
    std::shared_ptr<ToolTipConfiguration> toolTipConfiguration() const { return m_toolTipConfiguration; }
    void onErrorLoading(const LoaderEvent& event) override;

    // LEFT, RIGHT, TOP and BOTTOM of an answer; none unless all four are numbers
    // enclosing some ground.
    static std::optional<MapExtent> readAnswerExtent(const pugi::xml_node& answer);

private:
    QPointer<MapContainer> m_mapContainer;
    IMapLayer* m_layer = nullptr;
    QPointer<QObject> m_layerObject;
    std::shared_ptr<ToolTipConfiguration> m_toolTipConfiguration;
    bool m_isLocked = true;
};
