/*
 * Gives the sending of pending edits its access to stored photos. Reading and removing go to the
 * application's multimedia store, uploading to a MultimediaSender made for each call, and
 * registration to the database plugin, which takes the sender of a successful upload. Store and
 * plugin are looked up at each call, so either may be absent or appear later.
 */
#include "plugins/OfflineMultimedia.h"

#include "plugins/MultimediaBrowserDBPlugin.h"
#include "plugins/MultimediaPersistor.h"
#include "plugins/MultimediaSender.h"

#include "app/OrvikMobileGP.h"
#include "app/PluginManager.h"

#include <QPointer>
#include <QTimer>

OfflineMultimedia::OfflineMultimedia(OrvikMobileGP& application, QObject* parent)
    : QObject(parent), m_application(application)
{
}

bool OfflineMultimedia::hasStore() const
{
    return m_application.multimediaPersistor != nullptr;
}

void OfflineMultimedia::loadItems(ItemsHandler handler)
{
    MultimediaPersistor* store = m_application.multimediaPersistor;
    if (!store) {
        if (handler)
            handler({});
        return;
    }
    // Without a store the handler is called at once with an empty list; otherwise it runs when the
    // store answers. The lambda does not use this object.
    store->loadMPEs([handler](const QList<MultimediaPersitorEntity>& entities) {
        QList<ModifGeomEditionPtr> items;
        for (const MultimediaPersitorEntity& entity : entities) {
            auto item = std::make_shared<ModifGeomEdition>();
            item->setDate(entity.date);
            item->setKey(entity.key);
            item->setMkey(entity.mkey);
            item->setMultimediaHash(entity.hash);
            item->setBytes(entity.bytes);
            item->setW(entity.w);
            item->setH(entity.h);
            items << item;
        }
        if (handler)
            handler(items);
    });
}

void OfflineMultimedia::removeItem(int key, Done done)
{
    MultimediaPersistor* store = m_application.multimediaPersistor;
    if (!store) {
        // Nothing to remove still counts as done, so the caller's sequence goes on.
        if (done)
            done();
        return;
    }
    store->removeMPE(key, [done] {
        if (done)
            done();
    });
}

void OfflineMultimedia::upload(const QString& directory, const QByteArray& bytes, int width, int height,
                               UploadDone onSuccess, Done onFailure)
{
    // The sender lives until its upload ended, then goes.
    auto holder = std::make_shared<QPointer<MultimediaSender>>();
    // The success lambda is built before the sender exists, so it reaches it through the shared
    // holder, filled just after construction. A success is reported on a later turn, even for
    // empty bytes, and so finds the holder filled.
    auto* sender = new MultimediaSender(
        directory, bytes,
        [holder, onSuccess] {
            if (onSuccess)
                onSuccess(holder->data());
        },
        &m_application, width, height,
        [onFailure] {
            if (onFailure)
                onFailure();
        },
        &m_application);
    *holder = sender;
    // finished() comes after the callbacks, so onSuccess receives a live sender. It is deleted
    // once control is back in the event loop; whoever needs it longer must not keep a bare
    // pointer.
    QObject::connect(sender, &MultimediaSender::finished, sender, &QObject::deleteLater);
}

bool OfflineMultimedia::hasDatabasePlugin() const
{
    return m_application.pluginManager
           && dynamic_cast<MultimediaBrowserDBPlugin*>(m_application.pluginManager->MULTIMEDIA_DB_PLUGIN_INSTANCE());
}

bool OfflineMultimedia::registerInDatabase(QObject* upload, const QString& referenceValue, RequestCallback callback)
{
    auto* sender = qobject_cast<MultimediaSender*>(upload);
    auto* plugin = m_application.pluginManager ? dynamic_cast<MultimediaBrowserDBPlugin*>(
                                                     m_application.pluginManager->MULTIMEDIA_DB_PLUGIN_INSTANCE())
                                               : nullptr;
    // False means that nothing was started and the callback will not be called from here: the
    // object is null or no MultimediaSender, or the plugin is missing or of another type.
    if (!sender || !plugin)
        return false;
    return plugin->uploadInDB(*sender, std::move(callback), std::nullopt, referenceValue);
}
