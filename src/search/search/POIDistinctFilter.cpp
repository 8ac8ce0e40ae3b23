/*
 * Passes label and checked state to the setters of MenuItem.
 */
#include "search/search/POIDistinctFilter.h"

POIDistinctFilter::POIDistinctFilter(const QString& label, bool toggled, QObject* parent) : MenuItem(parent)
{
    setLabel(label);
    setToggled(toggled);
}
