#pragma once

#include "app/ports/IMapManager.h"
#include "mapcore/view/MapContainer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <pugixml.hpp>

#include <memory>

class Event;
class IMainResultsController;
class IResultController;
class MapEvent;

// Asks the server what lies under a held finger ("ClickMap") and hands the
// answer to the main results controller, one text search per result group.
class ClickMapToolHandler : public QObject {
    Q_OBJECT
public:
    static inline const QString MAP_CONTAINER_SET = QStringLiteral("mapContainerSet");
    static inline const QString NO_RESULT_READER =
        QStringLiteral("Aucun lecteur de résultats pour l'information au point, réponse ignorée");

    explicit ClickMapToolHandler(QObject* parent = nullptr);
    ~ClickMapToolHandler() override;

    // Layer queried by a single tap: the one set here, else the one the
    // loaded theme names (the theme loader cannot reach this library); empty
    // when neither does.
    QString activeLayer() const;
    void setActiveLayer(const QString& layer) { m_activeLayer = layer; }

    IMainResultsController* mainResultController() const { return m_mainResultController; }
    void setMainResultController(IMainResultsController* controller) { m_mainResultController = controller; }
    // The handler's own answer reader.
    IResultController* resultReader() const { return m_resultReader.get(); }
    void setResultReader(std::unique_ptr<IResultController> reader);

    IMapManager* mapManager() const { return m_mapManager; }
    // Takes the manager's widget once the map screen has given it.
    void setMapManager(IMapManager* manager);
    MapContainer* mapContainer() const { return m_mapContainer; }
    void setMapContainer(MapContainer* container);

    void onClickMapInfo(MapEvent& event);
    // The answer of a "ClickMap" command.
    void readClickAnswer(const pugi::xml_node& answer);

private:
    void onMapContainerSet(Event& event);

    QString m_activeLayer;
    IMainResultsController* m_mainResultController = nullptr;
    std::unique_ptr<IResultController> m_resultReader;
    QPointer<IMapManager> m_mapManager;
    QPointer<MapContainer> m_mapContainer;
};
