#pragma once

#include "protocol/net/XmlAnswer.h"

// The last answers of a multimedia controller. Every setter dispatches its
// MBModelEvent, also when the value is the same.
class IMBModel {
public:
    virtual ~IMBModel() = default;

    virtual const XmlAnswer& repertories() const = 0;
    virtual void setRepertories(const XmlAnswer& repertories) = 0;
    virtual const XmlAnswer& selectedRepertory() const = 0;
    virtual void setSelectedRepertory(const XmlAnswer& content) = 0;
};
