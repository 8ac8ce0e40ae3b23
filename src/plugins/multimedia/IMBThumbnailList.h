#pragma once

#include "protocol/net/XmlAnswer.h"

// The strip that shows a directory content (its `file` children).
class IMBThumbnailList {
public:
    virtual ~IMBThumbnailList() = default;

    virtual void setDataProvider(const XmlAnswer& content) = 0;
};
