#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QString>

// A store of information sheets, one row per object.
class IInfoSheetPersistor {
public:
    virtual ~IInfoSheetPersistor() = default;
    // The stored sheet of the object, or a null answer.
    virtual XmlAnswer getInfoSheet(const QString& alphaJ) = 0;
    virtual void setInfoSheet(const XmlAnswer& sheet) = 0;
};
