#include "map/MapView.h"

#include "app/ActionEvent.h"
#include "app/IMapManager.h"
#include "app/MobileConstants.h"
#include "app/OrvikMobileGP.h"
#include "map/MapManagerBase.h"
#include "mapcore/CommandManager.h"
#include "mapcore/FxMapContainer.h"
#include "mapcore/AllInOneTool.h"
#include "mapcore/LongPressInfoTool.h"
#include "mapcore/MapContainer.h"
#include "mapcore/PanAndPinchMappingTool.h"
#include "mapcore/ToolManager.h"

#include <QInputDevice>
#include <QPointingDevice>

#include <QTimer>
#include <QVBoxLayout>

MapView::MapView(OrvikMobileGP& application, std::shared_ptr<bool> firstExtentAsked, QWidget* parent)
    : View(parent)
    , m_application(application)
    , m_host(new FxMapContainer(this))
    , m_mapContainer(new MapContainer())
    , m_firstExtentAsked(firstExtentAsked ? std::move(firstExtentAsked) : std::make_shared<bool>(false))
{
    setObjectName(QStringLiteral("mapView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
    m_host->setMapContainer(m_mapContainer);
    // Once laid out and shown, like the platform's creation notice.
    QTimer::singleShot(0, this, &MapView::creationComplete);
}

MapView::~MapView()
{
    // The scene owns the widget once the view was shown.
    if (m_mapContainer && !m_mapContainer->scene())
        delete m_mapContainer.data();
}

bool MapView::hasMultiTouchScreen()
{
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto* pointing = qobject_cast<const QPointingDevice*>(device);
        if (pointing && device->type() == QInputDevice::DeviceType::TouchScreen && pointing->maximumPoints() > 1)
            return true;
    }
    return false;
}

void MapView::creationComplete()
{
    m_created = true;
    if (m_application.commandManager)
        m_application.commandManager->setMapContainer(m_mapContainer);
    if (ToolManager* tools = m_application.toolManager) {
        // The hold query works whenever the map is shown.
        if (m_application.longPressInfoTool)
            tools->setPersistentTools({m_application.longPressInfoTool});
        tools->setMapContainer(m_mapContainer);
        // Pinching needs more than one finger; elsewhere the mouse tool pans,
        // zooms on a double tap and queries on a hold.
        if (hasMultiTouchScreen())
            tools->setTool<PanAndPinchMappingTool>();
        else
            tools->setTool<AllInOneTool>();
    }
    if (auto* manager = dynamic_cast<MapManagerBase*>(m_application.mapManager)) {
        manager->setCommandManager(m_application.commandManager);
        manager->setMapContainer(m_mapContainer);
    }
    dataChanged();
}

void MapView::dataChanged()
{
    // The first extent is asked once per run; later logins show the map again.
    if (!m_created || *m_firstExtentAsked || data().toString() != INIT)
        return;
    *m_firstExtentAsked = true;
    ActionEvent first(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_FIRST_EXTENT);
    m_application.navigator()->dispatchEvent(first);
}
