#pragma once

#include "mapcore/geo/MapExtent.h"

#include <QString>

// The map picture of a sheet: its address, size and extent.
class FicheInfoDataCarte {
public:
    QString source = QStringLiteral("");
    int width = 0;
    int height = 0;
    MapExtent extent;
};
