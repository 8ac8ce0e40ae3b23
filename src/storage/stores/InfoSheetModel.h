#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One sheet to write: the object's id, the sheet and when it was written.
struct InfoSheetModel {
    QString alphaj;
    XmlAnswer xml;
    QDateTime date;
};

Q_DECLARE_METATYPE(InfoSheetModel)
