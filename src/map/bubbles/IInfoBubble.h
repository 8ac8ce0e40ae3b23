#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QGraphicsObject>

#include <memory>

class IFicheInfo;
class IMarker;
using IMarkerPtr = std::shared_ptr<IMarker>;

// A callout drawn over a marker in the bubble group. Its position is the item's
// pos() in the group's pixels and its body spans (0, 0)-(width, height); the
// arrow hangs below the body.
class IInfoBubble : public QGraphicsObject, public EventDispatcher {
    Q_OBJECT
public:
    using QGraphicsObject::QGraphicsObject;

    // Setting it fills the bubble from the marker's model.
    virtual IMarkerPtr marker() const = 0;
    virtual void setMarker(const IMarkerPtr& marker) = 0;
    // The sheet shown inside the bubble, or none.
    virtual IFicheInfo* ficheInfo() const = 0;
    virtual bool showRouting() const = 0;
    virtual void setShowRouting(bool show) = 0;
    virtual bool showStreetView() const = 0;
    virtual void setShowStreetView(bool show) = 0;
    // The tallest the bubble may grow, in pixels.
    virtual void setMaxHeight(int height) = 0;
    // Asks for the bubble's sheet ("getInfo").
    virtual void refreshFicheInfo() = 0;

    // Size of the body as laid out; 0 before the first layout.
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual double minWidth() const = 0;
    virtual double minHeight() const = 0;
    // The height the content asks for; 0 before the first layout.
    virtual double measuredHeight() const = 0;
    // The "paddingTop" style value.
    virtual int paddingTop() const = 0;
    // Lays the content out at once.
    virtual void validateNow() = 0;
    // True once the bubble has been made and laid out; creationCompleted()
    // follows the change.
    virtual bool isCreationComplete() const = 0;
    // What a pointer click on the bubble does.
    virtual void click() = 0;

signals:
    void creationCompleted();
};
