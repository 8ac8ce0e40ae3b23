#pragma once

#include <QString>

#include <functional>

// The local store of fetched XML files (the file store plugs in here).
class IXmlLoaderPersistor {
public:
    // Called once per lookup, later and never within getFile: the stored key
    // and data, or two null texts when nothing is stored under the url.
    using FileHandler = std::function<void(const QString& key, const QString& data)>;

    virtual ~IXmlLoaderPersistor() = default;
    // True when the loader must read the stored copy instead of the network.
    virtual bool useMe() = 0;
    virtual void getFile(const QString& url, FileHandler handler) = 0;
    // Stores or replaces the copy under the url.
    virtual void putFile(const QString& url, const QString& data) = 0;
};
