#pragma once

#include "protocol/net/RequestCallback.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// What offline work needs of the multimedia plugins, which lie above it: the
// photos and videos waiting in the multimedia store, their uploads and their
// registration in a database. The plugins install the implementation.
class IOfflineMultimedia {
public:
    using ItemsHandler = std::function<void(const QList<ModifGeomEditionPtr>& items)>;
    using Done = std::function<void()>;
    // Receives the finished upload, to be handed back to registerInDatabase.
    using UploadDone = std::function<void(QObject* upload)>;

    virtual ~IOfflineMultimedia() = default;

    // The multimedia store exists (a multimedia plugin has created it).
    virtual bool hasStore() const = 0;
    // One item per store entry, in store order, with its date, key, mkey,
    // multimediaHash, bytes, w and h.
    virtual void loadItems(ItemsHandler handler) = 0;
    // Removes the entry `key` from the store; `done` runs once removed.
    virtual void removeItem(int key, Done done) = 0;

    // Uploads the bytes to a directory of the upload script; exactly one of
    // the callbacks runs.
    virtual void upload(const QString& directory, const QByteArray& bytes, int width, int height,
                        UploadDone onSuccess, Done onFailure) = 0;
    // A database multimedia plugin is loaded.
    virtual bool hasDatabasePlugin() const = 0;
    // Registers a finished upload under `referenceValue`; false when nothing was sent.
    virtual bool registerInDatabase(QObject* upload, const QString& referenceValue, RequestCallback callback) = 0;
};
