/*
 * Hosts a MapContainer in a scene whose rectangle matches the viewport, one unit per pixel. The
 * map is initialised by attach, which waits for both a container and the first show; later resizes
 * go straight to the map's setSize, and pointer leaves to onPointerLeave.
 */
#include "mapcore/FxMapContainer.h"

#include "mapcore/MapContainer.h"

#include <QGraphicsScene>
#include <QResizeEvent>
#include <QShowEvent>

FxMapContainer::FxMapContainer(QWidget* parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    // Layers move whole subtrees of features during a pan; a spatial index would
    // re-file every one of them at each step.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
}

FxMapContainer::~FxMapContainer() = default;

void FxMapContainer::setMapContainer(MapContainer* container)
{
    if (container == m_mapContainer)
        return;
    m_mapContainer = container;
    // A container set after the first show is attached at once; otherwise showEvent does it.
    if (m_created)
        attach();
}

void FxMapContainer::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    // Only the first show attaches; hiding and showing again must not initialise the map a second
    // time.
    if (!m_created) {
        m_created = true;
        attach();
    }
}

void FxMapContainer::attach()
{
    if (!m_mapContainer)
        return;
    const QSize size = viewport()->size();
    m_scene->setSceneRect(0, 0, size.width(), size.height());
    if (m_mapContainer->scene() != m_scene)
        m_scene->addItem(m_mapContainer);
    m_mapContainer->setPos(0, 0);
    m_mapContainer->initialize(size.width(), size.height());
}

void FxMapContainer::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Resizes before the first show are dropped, as attach reads the viewport's size itself.
    if (!m_created)
        return;
    const QSize size = viewport()->size();
    m_scene->setSceneRect(0, 0, size.width(), size.height());
    if (m_mapContainer)
        m_mapContainer->setSize(size.width(), size.height());
}

bool FxMapContainer::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave && m_mapContainer)
        m_mapContainer->onPointerLeave();
    return QGraphicsView::viewportEvent(event);
}
