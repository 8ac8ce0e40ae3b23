#pragma once

#include "map/markers/IMarker.h"
#include "map/markers/MarkerEvent.h"
#include "mapcore/view/DisplayNode.h"
#include "protocol/events/EventDispatcher.h"

#include <QGraphicsObject>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

#include <memory>
#include <type_traits>

// A marker that is a display element of its own in the markers group: its
// corner is its position in the group, it draws one picture at its size, and
// a press and release on it dispatches "markerClick" from it. `Interface` is
// IMarker or IMarkerClusterizable. Positions follow the managers' meaning:
// the anchor lies offsetX right of and offsetY below the corner.
template <class Interface>
class DisplayMarker : public QGraphicsObject, public EventDispatcher, public Interface, public std::enable_shared_from_this<IMarker> {
    static_assert(std::is_base_of_v<IMarker, Interface>);

public:
    explicit DisplayMarker(double width, double height, QGraphicsItem* parent = nullptr)
        : QGraphicsObject(parent), m_width(width), m_height(height)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
    }

    MarkerManagerBase* manager() const override { return m_manager; }
    void setManager(MarkerManagerBase* manager) override { m_manager = manager; }
    double startX() const override { return m_startX; }
    void setStartX(double x) override { m_startX = x; }
    double startY() const override { return m_startY; }
    void setStartY(double y) override { m_startY = y; }
    // Bottom centre by default; an offset is 0 along a side of no size.
    double offsetX() const override { return m_width != 0 ? m_width / 2 : 0; }
    double offsetY() const override { return m_height != 0 ? m_height : 0; }
    bool isVisible() const override { return QGraphicsObject::isVisible(); }
    void setVisible(bool visible) override { QGraphicsObject::setVisible(visible); }
    double width() const override { return m_width; }
    void setWidth(double width) override { resize(width, m_height); }
    double height() const override { return m_height; }
    void setHeight(double height) override { resize(m_width, height); }
    bool includeInLayout() const override { return m_includeInLayout; }
    void setIncludeInLayout(bool include) override { m_includeInLayout = include; }
    double x() const override { return QGraphicsObject::x(); }
    void setX(double x) override { QGraphicsObject::setX(x); }
    double y() const override { return QGraphicsObject::y(); }
    void setY(double y) override { QGraphicsObject::setY(y); }

    // The picture drawn over the marker's whole size; null draws nothing.
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture)
    {
        m_picture = picture;
        update();
    }

    // The marker's own rectangle, where its picture is drawn.
    QRectF markerRect() const { return QRectF(0, 0, m_width, m_height); }
    QRectF boundingRect() const override { return markerRect(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (!m_picture.isNull())
            painter->drawImage(markerRect(), m_picture);
    }

    EventDispatcher* eventParent() const override { return DisplayNode::eventParentOf(this); }

protected:
    virtual void resize(double width, double height)
    {
        if (width == m_width && height == m_height)
            return;
        prepareGeometryChange();
        m_width = width;
        m_height = height;
    }

    void dispatchMarkerEvent(const QString& type)
    {
        MarkerEvent event(type, markerPointer());
        dispatchEvent(event);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (markerRect().contains(event->pos()))
            dispatchMarkerEvent(MarkerEvent::MARKER_CLICK);
    }

private:
    // The marker as its manager holds it; none when it is not held that way.
    IMarkerPtr markerPointer()
    {
        return this->weak_from_this().lock();
    }

    MarkerManagerBase* m_manager = nullptr;
    double m_startX = 0;
    double m_startY = 0;
    double m_width;
    double m_height;
    bool m_includeInLayout = true;
    QImage m_picture;
};
