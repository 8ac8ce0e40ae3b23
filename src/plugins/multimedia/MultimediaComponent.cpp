/*
 * Builds the panel around one controller and one strip that know each other: the controller feeds
 * the strip, and its events show or hide the panel. Setting the key with setChampGeo() must come
 * before init(), which subscribes first and asks for the directories second, so that an early
 * answer finds its listener.
 */
#include "plugins/multimedia/MultimediaComponent.h"

#include "plugins/multimedia/MBEvent.h"
#include "plugins/multimedia/MultimediaController.h"
#include "plugins/multimedia/MultimediaImageCarousel.h"

#include <QSizePolicy>
#include <QVBoxLayout>

MultimediaComponent::MultimediaComponent(OrvikMobileGP* application, QWidget* parent)
    : MultimediaComponent(new MultimediaController(application), application, parent)
{
}

MultimediaComponent::MultimediaComponent(MBController* controller, OrvikMobileGP* application, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    // The controller is made before the panel exists, so it gets its parent here. As a child it is
    // deleted only after the destructor body, which still uses it.
    m_controller->setParent(this);
    build(application);
}

MultimediaComponent::~MultimediaComponent()
{
    m_controller->removeEventListenersOf(this);
}

void MultimediaComponent::build(OrvikMobileGP* application)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_coverflow = new MultimediaImageCarousel(application, this);
    layout->addWidget(m_coverflow);
    m_coverflow->setManager(m_controller);
    m_controller->setThumbnailListView(m_coverflow);
    // Hidden ones take no room in the sheet's layout.
    setVisible(false);
}

void MultimediaComponent::setCanAdd(bool canAdd)
{
    m_canAdd = canAdd;
    emit canAddChanged(canAdd);
}

void MultimediaComponent::listenToController()
{
    // A repeated init() asks the server again but must not subscribe twice.
    if (m_listening)
        return;
    m_listening = true;
    m_controller->addEventListener(MBEvent::DISPLAY_COMPONENT, this, &MultimediaComponent::onDisplay);
    m_controller->addEventListener(MBEvent::HIDE_COMPONENT, this, &MultimediaComponent::onHide);
}

void MultimediaComponent::init()
{
    listenToController();
    m_controller->getRepertoriesFromServer(m_champGeo);
}

void MultimediaComponent::onDisplay(Event&)
{
    setVisible(true);
}

void MultimediaComponent::onHide(Event&)
{
    setVisible(false);
}
