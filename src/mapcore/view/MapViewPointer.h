#pragma once

#include "mapcore/view/IMapView.h"

#include <QGraphicsObject>
#include <QPointer>

// A pointer to a view that turns null when the view's display node dies, as a
// QPointer does for a QObject.
class MapViewPointer {
public:
    MapViewPointer(IMapView* view = nullptr) { *this = view; }
    MapViewPointer& operator=(IMapView* view)
    {
        m_view = view;
        m_node = view ? view->viewNode() : nullptr;
        return *this;
    }

    IMapView* data() const { return m_node ? m_view : nullptr; }
    operator IMapView*() const { return data(); }
    IMapView* operator->() const { return data(); }

private:
    IMapView* m_view = nullptr;
    QPointer<QGraphicsObject> m_node;
};
