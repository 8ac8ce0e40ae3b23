/*
 * Keeps the scene rectangle and the map widget at the viewport's size, and forwards leaves, hovers
 * and touch cancellations to the widget. Setup needs both a first show and a container, so
 * whichever of showEvent() and setMapContainer() comes second runs attach(). Cancelled touches
 * arrive through the viewport or through an event filter on the window, and both paths end in
 * cancelTouches().
 */
#include "mapcore/view/FxMapContainer.h"

#include "mapcore/view/MapContainer.h"

#include <QGraphicsScene>
#include <QMouseEvent>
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
    // Without tracking, Qt sends moves only while a button is down, and the hover report in
    // viewportEvent() would not fire.
    viewport()->setMouseTracking(true);
}

FxMapContainer::~FxMapContainer() = default;

void FxMapContainer::setMapContainer(MapContainer* container)
{
    if (container == m_mapContainer)
        return;
    m_mapContainer = container;
    if (m_created)
        attach();
}

void FxMapContainer::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    watchWindow();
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
    // A resize before the first show can be skipped because attach() reads the viewport size
    // itself.
    if (!m_created)
        return;
    const QSize size = viewport()->size();
    m_scene->setSceneRect(0, 0, size.width(), size.height());
    if (m_mapContainer)
        m_mapContainer->setSize(size.width(), size.height());
}

// Called on each show, since the view may by then sit in another window. The filter is taken off
// the old window before it goes on the new one, so only the current window is watched.
void FxMapContainer::watchWindow()
{
    QWindow* window = this->window()->windowHandle();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool FxMapContainer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::TouchCancel)
        cancelTouches();
    return QGraphicsView::eventFilter(watched, event);
}

void FxMapContainer::cancelTouches()
{
    m_touching = false;
    if (m_mapContainer)
        m_mapContainer->cancelInput();
}

bool FxMapContainer::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave && m_mapContainer)
        m_mapContainer->onPointerLeave();
    // The touch flag is updated before the base class handles the event, so it is already right
    // for mouse moves that follow from the touch.
    if (event->type() == QEvent::TouchBegin)
        m_touching = true;
    else if (event->type() == QEvent::TouchEnd)
        m_touching = false;
    else if (event->type() == QEvent::TouchCancel)
        // The scene does not pass this on to its items.
        cancelTouches();
    // The scene handles the move first; the hover is then reported in the map widget's own
    // coordinates.
    const bool handled = QGraphicsView::viewportEvent(event);
    if (event->type() == QEvent::MouseMove && m_mapContainer) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Only a mouse hovers: the move that comes before a touch turned into a press is not one.
        if (move->buttons() == Qt::NoButton && !m_touching)
            m_mapContainer->onPointerHover(m_mapContainer->mapFromScene(mapToScene(move->position().toPoint())));
    }
    return handled;
}
