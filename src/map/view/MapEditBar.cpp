/*
 * Carries a geometry edit from the bar's buttons to the edit manager and back to the screen. The
 * validate and cancel buttons only broadcast the user's choice; the view returns to its normal
 * state when the manager's validation or cancellation event reaches onModifGeomEnded(). During a
 * drag, other events from the same source show the delete image and colour the action bar. The
 * widgets must be built before they are connected and before drag events can arrive.
 */
#include "map/view/MapEditBar.h"

#include "app/widgets/GeolocationButton.h"
#include "app/ports/IModifGeomManager.h"
#include "app/shell/OrvikMobileGP.h"
#include "map/view/MapScreenMenus.h"
#include "map/view/MapView.h"
#include "map/view/MapViewIcons.h"
#include "map/editing/ModifGeomEvent.h"
#include "map/editing/ModifGeomManagerEvent.h"
#include "map/view/UserValidationEvent.h"
#include "protocol/events/EventBroker.h"

#include <QLabel>
#include <QPushButton>

MapEditBar::MapEditBar(MapView& view)
    : m_view(view)
{
}

void MapEditBar::buildBar()
{
    m_modifGeomButton =
        MapViewIcons::iconButton(QStringLiteral("pencil"), QStringLiteral("modifGeomButton"), &m_view);
    m_cancelModifGeomButton =
        MapViewIcons::iconButton(QStringLiteral("cancel"), QStringLiteral("cancelModifGeomButton"), &m_view);
    auto* title = new QLabel(QStringLiteral("Edition"), &m_view);
    title->setObjectName(QStringLiteral("modifGeomTitleGroup"));
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_modifGeomTitleGroup = title;
    m_geolocButtonMG = new GeolocationButton(&m_view);
    m_geolocButtonMG->setObjectName(QStringLiteral("geolocButtonMG"));
    m_validModifGeomButton =
        MapViewIcons::iconButton(QStringLiteral("checkmark"), QStringLiteral("validModifGeomButton"), &m_view);
}

void MapEditBar::buildOverlays()
{
    m_deleteModifGeomImage = new QLabel(&m_view);
    m_deleteModifGeomImage->setObjectName(QStringLiteral("deleteModifGeomImage"));
    m_deleteModifGeomImage->setPixmap(MapViewIcons::pixmap(QStringLiteral("trash"), 48, QColor(0xCC0000)));
    // Mouse events pass through the image to what lies below, so it does not interrupt a vertex
    // dragged over it.
    m_deleteModifGeomImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Takes the size of the pixmap now, since the layout of the overlays only moves the image and
    // uses its width to centre it.
    m_deleteModifGeomImage->adjustSize();
}

void MapEditBar::connectControls()
{
    QObject::connect(m_modifGeomButton, &QPushButton::clicked, &m_view, [this] { onModifGeomClick(); });
    QObject::connect(m_validModifGeomButton, &QPushButton::clicked, &m_view, [this] { onValidModifGeomClick(); });
    QObject::connect(m_cancelModifGeomButton, &QPushButton::clicked, &m_view,
                     [this] { onCancelModifGeomClick(); });
}

// Uses the edit manager the application has at the time of the call; with none, or one without an
// event source, nothing is registered. Validation and cancellation share one handler.
void MapEditBar::listenToModifGeomManager()
{
    IModifGeomManager* edits = m_view.app().modifGeomManager;
    EventDispatcher* source = edits ? edits->eventSource() : nullptr;
    if (!source)
        return;
    source->addEventListener(ModifGeomManagerEvent::ON_START_DRAGGING, &m_view,
                             [this](Event& event) { onStartDragging(event); });
    source->addEventListener(ModifGeomManagerEvent::ON_STOP_DRAGGING, &m_view,
                             [this](Event& event) { onStopDragging(event); });
    source->addEventListener(ModifGeomManagerEvent::ON_DRAGGING_IN_DELETE_ZONE, &m_view,
                             [this](Event& event) { onDraggingInDeleteZone(event); });
    source->addEventListener(ModifGeomManagerEvent::ON_DRAGGING_OUT_DELETE_ZONE, &m_view,
                             [this](Event& event) { onDraggingOutDeleteZone(event); });
    source->addEventListener(ModifGeomEvent::ON_MODIF_GEOM_CANCELLATION, &m_view,
                             [this](Event& event) { onModifGeomEnded(event); });
    source->addEventListener(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, &m_view,
                             [this](Event& event) { onModifGeomEnded(event); });
}

void MapEditBar::onValidModifGeomClick()
{
    broadcastModifGeomChoice(UserValidationEvent::ON_VALIDATION_MOD_GEOM);
}

void MapEditBar::onCancelModifGeomClick()
{
    broadcastModifGeomChoice(UserValidationEvent::ON_CANCEL_MOD_GEOM);
}

void MapEditBar::broadcastModifGeomChoice(const QString& type)
{
    // The screen stays in the edit state until the edit manager has answered.
    IModifGeomManager* edits = m_view.app().modifGeomManager;
    // The event carries one item, the name of the layer being edited, or an empty string when
    // there is no edit manager.
    UserValidationEvent choice(type, {edits ? edits->currentEditedLayer() : QString()});
    EventBroker::broadcast(choice);
}

void MapEditBar::onStartDragging(Event&)
{
    m_view.showControl(m_deleteModifGeomImage, true);
    // Raised at each drag, as widgets raised since the last one could cover it.
    m_deleteModifGeomImage->raise();
}

void MapEditBar::onStopDragging(Event& event)
{
    m_view.showControl(m_deleteModifGeomImage, false);
    // A drag can end inside the delete zone, so the bar's colour is put back here too.
    onDraggingOutDeleteZone(event);
}

void MapEditBar::onDraggingInDeleteZone(Event&)
{
    // -1 means no colour has been saved yet. Only the first entry saves one; reading it again on a
    // repeated entry could store the delete colour as the one to go back to.
    if (m_startupActionBarChromeColor == -1)
        m_startupActionBarChromeColor = m_view.actionBarChromeColor();
    m_view.setActionBarChromeColor(int(MapView::DELETE_ZONE_COLOR));
}

void MapEditBar::onDraggingOutDeleteZone(Event&)
{
    // Nothing to restore if no drag has entered the zone yet, as when a vertex is moved and
    // dropped elsewhere.
    if (m_startupActionBarChromeColor != -1)
        m_view.setActionBarChromeColor(m_startupActionBarChromeColor);
}

void MapEditBar::onModifGeomEnded(Event&)
{
    // Leaves the edit state and clears the view's data in the same way, whether the edit was kept
    // or given up.
    m_view.setCurrentState(MapView::NORMAL_STATE);
    m_view.setData(QVariant());
}

void MapEditBar::displayModifGeomButton(const QList<std::shared_ptr<MenuItem>>& items)
{
    // The menus decide from the items whether there is something to edit; this method only applies
    // their answer.
    m_view.showControl(m_modifGeomButton, m_view.screenMenus()->displayModifGeomButton(items));
}

void MapEditBar::onModifGeomClick()
{
    m_view.screenMenus()->openModifGeomList(m_modifGeomButton, m_view.actionBarHeight());
}
