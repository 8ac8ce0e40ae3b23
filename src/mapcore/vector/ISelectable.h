#pragma once

#include <QString>

// A map object the selection manager can select; it keeps the guid of each
// selected object.
class ISelectable {
public:
    virtual ~ISelectable() = default;

    // Marks the object selected and redraws it as such.
    virtual void select() = 0;
    virtual void deselect() = 0;
    virtual bool isSelected() const = 0;
    virtual QString guid() const = 0;
};
