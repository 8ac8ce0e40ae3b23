#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QString>

// The multimedia controller as the strip and the viewer see it. Directory and
// file elements are passed as documents of their own (the element is the root).
class IMBController {
public:
    virtual ~IMBController() = default;

    // Starts (again) the chain: directory list, first sub-directory, content.
    virtual void getRepertoriesFromServer(const QString& key) = 0;
    virtual void getRepertoryContent(const XmlAnswer& dir) = 0;
    // Remembers the directory as the latest selected one, then asks its content.
    virtual void selectRepertory(const XmlAnswer& dir) = 0;
    // Deletes one file on the server.
    virtual void removeElement(const XmlAnswer& file) = 0;
    // From the last directory list; copied into the viewer when it opens.
    virtual bool isAdmin() const = 0;
};
