#pragma once

#include <QString>

// Tells which item shows an icon: the proximity-search manager (the search
// whose icon path it is) and the extras manager (the first extras item with
// that icon path) fill it once they exist.
class IIconLabelSource {
public:
    virtual ~IIconLabelSource() = default;
    // The label of the item whose icon path equals `iconPath`; null when none.
    virtual QString labelForIconPath(const QString& iconPath) const = 0;
};
