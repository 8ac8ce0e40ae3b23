#pragma once

#include "map/markers/MarkerModel.h"

#include <QList>
#include <QString>

#include <memory>

class IMarker;
class MarkerManagerBase;
using IMarkerPtr = std::shared_ptr<IMarker>;
using IMarkerList = QList<IMarkerPtr>;

// One point object over the map, placed by its marker manager. Positions:
// centerX/centerY in map units; startX/startY the anchor in the markers
// container's pixels, written by the manager at every refresh; x/y the top-left
// corner, offsetX/offsetY pixels left of and above the anchor.
class IMarker {
public:
    virtual ~IMarker() = default;

    // Unique within the manager; the manager finds markers by it and the
    // bubble manager caches bubbles by it. Null when it has none.
    virtual QString uniqueId() const = 0;
    virtual MarkerManagerBase* manager() const = 0;
    virtual void setManager(MarkerManagerBase* manager) = 0;
    virtual MarkerModel model() const = 0;
    virtual void setModel(const MarkerModel& model) = 0;
    virtual double centerX() const = 0;
    virtual double centerY() const = 0;
    virtual double startX() const = 0;
    virtual void setStartX(double x) = 0;
    virtual double startY() const = 0;
    virtual void setStartY(double y) = 0;
    virtual double offsetX() const = 0;
    virtual double offsetY() const = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual double height() const = 0;
    virtual void setHeight(double height) = 0;
    virtual double width() const = 0;
    virtual void setWidth(double width) = 0;
    // Managers clear it, so that the container never lays markers out itself.
    virtual bool includeInLayout() const = 0;
    virtual void setIncludeInLayout(bool include) = 0;
    virtual double x() const = 0;
    virtual void setX(double x) = 0;
    virtual double y() const = 0;
    virtual void setY(double y) = 0;

    // A map position of exactly (0, 0) means none: such markers stay hidden.
    bool hasPosition() const { return !(centerX() == 0 && centerY() == 0); }
};
