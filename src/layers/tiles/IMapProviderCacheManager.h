#pragma once

#include "protocol/net/IXmlLoaderPersistor.h"
#include "protocol/events/ManagerBase.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

// The local cache of one tiled layer: its tiles, and the documents (the
// layer's descriptor) it needs to start offline. It dispatches
// MapCacheManagerEvent::ON_INIT_COMPLETE once when it becomes ready.
//
// Tiles are asked for by the grid's key ("d:5:7"); the cache stores them with
// every ":" turned into "_" and answers with that stored key ("d_5_7"), which
// gridKey() turns back.
class IMapProviderCacheManager : public ManagerBase {
    Q_OBJECT
public:
    // Later, never within the call: (stored key, image bytes), or (null, empty)
    // when nothing usable is stored.
    using TileHandler = std::function<void(const QString& storedKey, const QByteArray& bytes)>;
    // Later, never within the call: (key, content) or (null, null).
    using FileHandler = IXmlLoaderPersistor::FileHandler;

    using ManagerBase::ManagerBase;

    static QString storedKey(const QString& gridKey) { return QString(gridKey).replace(u':', u'_'); }
    static QString gridKey(const QString& storedKey) { return QString(storedKey).replace(u'_', u':'); }

    virtual void getTile(const QString& key, TileHandler handler) = 0;
    // The bytes as downloaded and the picture they decode to.
    virtual void putTile(const QString& key, const QByteArray& bytes, const QImage& picture) = 0;
    virtual bool hasTile(const QString& key) const = 0;
    // Stored bytes that turned out not to decode: forgotten, so that the tile
    // is downloaded (and stored) again instead of staying blank.
    virtual void dropTile(const QString& key) = 0;
    virtual void getFile(const QString& key, FileHandler handler) = 0;
    virtual void putFile(const QString& key, const QString& content) = 0;
    virtual bool isInit() const = 0;
    // Whether documents come from the cache instead of the network (offline).
    virtual bool useMe() const = 0;
};

// Layer options carry the cache under MapTypeOptions::MAP_CACHE_MANAGER in this form.
using MapCacheManagerPtr = std::shared_ptr<IMapProviderCacheManager>;
Q_DECLARE_METATYPE(MapCacheManagerPtr)
