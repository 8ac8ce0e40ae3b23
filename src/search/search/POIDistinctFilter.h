#pragma once

#include "app/menu/MenuItem.h"

// One value of the distinct-value filter screen: its label is the value,
// toggled says it is checked.
class POIDistinctFilter : public MenuItem {
    Q_OBJECT
public:
    explicit POIDistinctFilter(const QString& label = QString(""), bool toggled = false, QObject* parent = nullptr);
};

using POIDistinctFilterPtr = std::shared_ptr<POIDistinctFilter>;
