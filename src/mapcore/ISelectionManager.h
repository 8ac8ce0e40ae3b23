#pragma once

class ISelectable;

// The selection of one map widget as the objects it selects see it.
class ISelectionManager {
public:
    virtual ~ISelectionManager() = default;

    // Selects an item not yet selected and announces the change.
    virtual void addSelectable(ISelectable* item) = 0;
    // Deselects a selected item, drops it and announces the change; any other
    // item, or none, changes nothing.
    virtual void removeSelectable(ISelectable* item) = 0;
};
