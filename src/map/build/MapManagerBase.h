#pragma once

#include "app/ports/IMapManager.h"
#include "mapcore/geo/MapExtent.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <pugixml.hpp>

class CommandManager;
class Event;
class IMapBuilder;
class IMapLayer;
class IRequestHandler;
class MapBuilderEvent;
class MapEvent;
class ToolTipConfiguration;

// The map once the map screen gave its widget: relays its extent changes,
// offers the extent operations, reads the two start-up answers, starts and
// completes the build, remembers the server's scale and adds the drawing and
// geometry-edit layers.
class MapManagerBase : public IMapManager {
    Q_OBJECT
public:
    static inline const QString MAP_CONTAINER_SET = QStringLiteral("mapContainerSet");
    static inline const QString MAP_BUILDER_SET = QStringLiteral("mapBuilderSet");
    static inline const QString GOOGLE_LAYER_ID = QStringLiteral("GoogleLayer");
    static inline const QString GOOGLE_MAPS_SERVICE_ORVIK_ID = QStringLiteral("GOOGLE_MAPS_SERVICE");
    static inline const QString LAYER_TYPE_DRAW = QStringLiteral("draw");
    static inline const QString LAYER_TYPE_MOD_GEOM = QStringLiteral("modificationGeometrique");
    static inline const QString DEFAULT_INITIAL_EXTENT = QStringLiteral("ALL");

    explicit MapManagerBase(QObject* parent = nullptr);
    ~MapManagerBase() override;

    MapContainer* mapContainer() const override;
    // A different widget is announced ("mapContainerSet") and followed.
    void setMapContainer(MapContainer* container);
    CommandManager* commandManager() const { return m_commandManager; }
    void setCommandManager(CommandManager* manager);

    double currentScaleMemory() const { return m_currentScaleMemory; }
    QString currentExtentFormattedOrvik() const override;
    // The widget's extent; none before the widget has one.
    std::optional<MapExtent> currentExtent() const;
    QString outputSize() const override;
    RequestCallback sendToMapCallback() override;
    const std::optional<MapExtent>& firstExtent() const { return m_firstExtent; }

    const QString& initialExtent() const { return m_initialExtent; }
    // Null and empty texts are refused with an error line.
    void setInitialExtent(const QString& extent);
    const QString& initialLegendStatus() const { return m_initialLegendStatus; }
    void setInitialLegendStatus(const QString& status);

    IRequestHandler* requestHandler() const { return m_requestHandler; }
    void setRequestHandler(IRequestHandler* handler);
    IMapBuilder* mapBuilder() const { return m_mapBuilder.get(); }
    // The manager keeps the builder for the run; none is ignored.
    void setMapBuilder(std::unique_ptr<IMapBuilder> builder);
    virtual std::unique_ptr<IMapBuilder> getMapBuilder(MapContainer* container,
                                                       const std::optional<MapExtent>& extent,
                                                       const XmlAnswer& services, const QStringList& legendOrder);
    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration);

    pugi::xml_node initialLegend() const override;
    // The services answer after filtering; null before it.
    pugi::xml_node services() const;
    void setServiceNamesToLoad(const QStringList& names) override;
    // None keeps every service.
    void clearServiceNamesToLoad() { m_serviceNamesToLoad.reset(); }
    QStringList serviceNamesToLoad() const override { return m_serviceNamesToLoad.value_or(QStringList()); }
    void setExcludeGoogleMaps(bool exclude) { m_excludeGoogleMaps = exclude; }
    bool isInitialized() const { return m_initialized; }
    const QStringList& legendOrder() const { return m_legendOrder; }

    // Extent operations.
    void fitAll(Event* event = nullptr);
    void setCenter(double x, double y);
    void jumpToScale(double scale);
    void resetExtent() override;
    void resetLegend() {}
    void setExtent(const MapExtent& extent);
    void jumpToNextBounds(Event* event = nullptr);
    void jumpToPreviousBounds(Event* event = nullptr);
    void selectLayerById(const QString& id);

    // Drawing and geometry-edit layers, made by the builder.
    void addModGeomLayer(const QString& id, const pugi::xml_node& geometry,
                         const std::optional<QList<int>>& geometryTypes = std::nullopt);
    void removeModGeomLayer(const QString& id);
    void addDrawLayer(const QString& id, const pugi::xml_node& geometry, bool replace = false);

    // The start-up answers; `fromServer` stores the answer for offline starts.
    void getFirstExtentHandler(const XmlAnswer& answer, bool fromServer);
    void getServicesHandler(const XmlAnswer& answer, bool fromServer);
    void instanciateMapBuilder();

    IMapLayer* mapLayer() const;
    // Deletes the selected features in one undoable step.
    void deleteSelectedFeatures();
    void modifyFillColorOnSelection(quint32 color);
    // Without force the hover tooltips toggle; with it they take `visible`.
    void showHideToolTip(bool force = false, bool visible = false);
    bool isToolTipLayerVisible() const;

    void listenToMapReceived(QObject* owner, MapReceivedListener listener) override;

protected:
    // Where the start-up answers are kept (key building and storage are the
    // derived class's); nothing here.
    virtual void storeAnswer(const QString& key, const XmlAnswer& answer);
    virtual QString firstExtentKey() const { return QString(); }
    virtual QString servicesKey() const { return QString(); }
    // The end of the build.
    virtual void onMapBuilt(MapBuilderEvent& event);
    // Start-up visibility of the tile-service layers, at the end of the build.
    virtual void applyStartupVisibility();

private:
    void onContainerExtentChanged(MapEvent& event);
    void onMapReceived(Event& event);
    void filterServices(pugi::xml_document& answer) const;

    QPointer<MapContainer> m_mapContainer;
    CommandManager* m_commandManager = nullptr;
    double m_currentScaleMemory = -1;
    QString m_initialExtent = DEFAULT_INITIAL_EXTENT;
    QString m_initialLegendStatus;
    IRequestHandler* m_requestHandler = nullptr;
    std::unique_ptr<IMapBuilder> m_mapBuilder;
    std::shared_ptr<ToolTipConfiguration> m_toolTipConfiguration;
    std::optional<MapExtent> m_firstExtent;
    XmlAnswer m_firstExtentAnswer;
    pugi::xml_node m_initialLegend;
    XmlAnswer m_services;
    std::optional<QStringList> m_serviceNamesToLoad;
    bool m_excludeGoogleMaps = false;
    bool m_initialized = false;
    QStringList m_legendOrder;
    std::vector<std::pair<QPointer<QObject>, MapReceivedListener>> m_mapReceivedListeners;
};
