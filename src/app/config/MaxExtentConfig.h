#pragma once

#include <QObject>

// Extent limit of the map (MAXEXTENT); kept, not used.
class MaxExtentConfig {
    Q_GADGET
    Q_PROPERTY(bool limitToMaxExtent MEMBER limitToMaxExtent)
    Q_PROPERTY(double north MEMBER north)
    Q_PROPERTY(double south MEMBER south)
    Q_PROPERTY(double east MEMBER east)
    Q_PROPERTY(double west MEMBER west)
public:
    bool limitToMaxExtent = false;
    double north = -1;
    double south = -1;
    double east = -1;
    double west = -1;
};
