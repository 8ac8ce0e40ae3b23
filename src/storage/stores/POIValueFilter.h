#pragma once

#include <QString>
#include <QStringList>

// The values of one column that a proximity search keeps (the ticked values
// of the distinct-value filter); no value keeps everything.
struct POIValueFilter {
    QString field;
    QStringList filterValues;
};
