#pragma once

#include "map/build/IMapBuilder.h"
#include "mapcore/geo/MapExtent.h"
#include "protocol/net/XmlAnswer.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class IRequestHandler;
class MapContainer;
class MapEvent;
class MapLayerFactory;
class QTimer;

// The generic map build: creates the layers of the legend order one after the
// other, each once the previous one has been announced on the widget as ready
// or failed, then dispatches "mapBuilt". Each started layer counts once: a
// second announcement is ignored, and a layer that stays silent is given up
// after layerTimeout() so that the build always ends.
class MapBuilderBase : public IMapBuilder {
public:
    static inline const QString ORDER_LOG = QStringLiteral("Ordre des couches / services dans la légende: ");
    static inline const QString NO_GOOGLE_CONFIG
        = QStringLiteral("Impossible de déterminer la configuration du layer Google: ");
    static inline const QString NO_LAYER_CONFIG
        = QStringLiteral("Impossible de déterminer la configuration du layer renseigné dans la légende: ");
    static inline const QString LAYER_ERROR = QStringLiteral("Une erreur s'est produite lors du chargement du layer");
    static inline const QString LAYER_SILENT
        = QStringLiteral("Le layer ne s'est pas annoncé à temps, la carte est construite sans lui: ");
    static inline const QString EXTRA_ANNOUNCEMENT
        = QStringLiteral("Annonce de layer ignorée, aucun layer de la construction n'est attendu");
    static inline const QString BAD_INLINE_DESCRIPTOR
        = QStringLiteral("Description du service de tuiles illisible, elle est demandée au service: ");
    static inline const QString SCALE_PADDING = QStringLiteral("15 15 15 10");
    static inline const QString COPYRIGHTS_PADDING = QStringLiteral("0 20 0 0");

    // How long one layer of the build may stay unannounced.
    static constexpr int LAYER_TIMEOUT = 30000;
    static int layerTimeout();
    // Tests shorten it; 0 or less restores the constant.
    static void setLayerTimeout(int ms);

    MapBuilderBase(MapContainer* container, const std::optional<MapExtent>& firstExtent, const XmlAnswer& services,
                   const QStringList& legendOrder, QObject* parent = nullptr);
    ~MapBuilderBase() override;

    void instanciateLayers() override;
    void addDrawLayerOnTop(const QString& id, bool selection = false) override;
    void addSnapLayer(const QString& id, const pugi::xml_node& geometryXml) override;
    QList<MapTypeOptions> addXMLGeometryLayer(const QString& id, const pugi::xml_node& geometryXml,
                                              bool modGeom = false,
                                              const std::optional<QList<int>>& geometryTypes
                                              = std::nullopt) override;
    std::optional<QStringList> getGMapsLayers() const override;

    MapContainer* mapContainer() const;
    // The ids not yet built.
    const QStringList& legendOrder() const { return m_legendOrder; }
    // The handler made for the server layer; none until then.
    IRequestHandler* requestHandler() const;
    bool isBuilding() const { return m_building; }

protected:
    virtual std::unique_ptr<IRequestHandler> getRequestHandler(MapContainer* container);
    virtual MapTypeOptions getMapTypeOptionsForOrvik() const;
    virtual MapTypeOptions getMapTypeOptionsForTC(const QString& title) const;

private:
    // Builds until a layer must be waited for or the order is empty.
    void loadNextLayers();
    // Starts one id; false when it was skipped without a layer to wait for.
    bool startLayer(const QString& id);
    bool startOrvikLayer();
    bool startGoogleLayer();
    bool startTileService(const QString& id);
    void finishBuild();
    void onMapInitialized(MapEvent& event);
    void onErrorInitializing(MapEvent& event);
    // The one outcome of the layer waited for.
    void layerAnnounced();
    void onLayerSilent();
    void stopListening();
    void createVectorLayer(const QString& mapType, const MapTypeOptions& options);

    QPointer<MapContainer> m_container;
    std::optional<MapExtent> m_firstExtent;
    XmlAnswer m_services;
    QStringList m_legendOrder;
    // The server layer keeps using its handler: a handler that is a QObject
    // lives as long as the widget (its parent), any other as long as the builder.
    IRequestHandler* m_requestHandler = nullptr;
    QPointer<QObject> m_handlerGuard;
    std::unique_ptr<IRequestHandler> m_ownedHandler;
    // The factory of the layer waited for; the build moves on only once the
    // factory's own call has returned, so it can go then.
    std::unique_ptr<MapLayerFactory> m_factory;
    std::unique_ptr<QTimer> m_silenceTimer;
    QString m_pendingId;
    bool m_started = false;
    bool m_building = false;
    bool m_listening = false;
    bool m_waiting = false;
    // Inside a factory call: an announcement there is taken up once it returns.
    bool m_inCreation = false;
    bool m_announcedInCreation = false;
    // Inside the creation of a vector layer of our own: its announcement is not the build's.
    bool m_ownVectorCreation = false;
};
