/*
 * Loads stored photos, uploads them, registers them in the database and removes them, so that an
 * interrupted sending resumes after the last recorded step. loadItems fills m_rows, which upload
 * searches for a photo's key and saved state. A finished upload reaches the caller through
 * handOver as a token in m_uploads, and registerInDatabase reads that entry back. Both steps
 * record their result through keepState as JSON text. So loading comes first, and registration is
 * called from within the upload callback.
 */
#include "plugins/multimedia/OfflineMultimedia.h"

#include "plugins/multimedia/MultimediaBrowserDBPlugin.h"
#include "plugins/multimedia/MultimediaPersistor.h"
#include "plugins/multimedia/MultimediaSender.h"

#include "app/shell/OrvikMobileGP.h"
#include "app/plugins/PluginManager.h"
#include "protocol/log/DebugLogger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {
// Text that is not a JSON object gives an empty object, so a row with an unreadable state counts
// as not yet uploaded.
QJsonObject stateOf(const QString& sent)
{
    return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.toUtf8()).object();
}

QString textOf(const QJsonObject& state)
{
    return QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
}
}

OfflineMultimedia::OfflineMultimedia(OrvikMobileGP& application, QObject* parent)
    : QObject(parent), m_application(application)
{
}

bool OfflineMultimedia::hasStore() const
{
    return m_application.multimediaPersistor != nullptr;
}

// Without a store the handler gets an empty list at once. Otherwise it runs when loadMPEs answers,
// even if this object is gone by then; only the refresh of m_rows depends on self.
void OfflineMultimedia::loadItems(ItemsHandler handler)
{
    MultimediaPersistor* store = m_application.multimediaPersistor;
    if (!store) {
        if (handler)
            handler({});
        return;
    }
    QPointer<OfflineMultimedia> self(this);
    store->loadMPEs([self, handler](const QList<MultimediaPersitorEntity>& entities) {
        QList<ModifGeomEditionPtr> items;
        // Cleared only when the new rows arrive, so an upload started in the meantime still finds
        // the old ones.
        if (self)
            self->m_rows.clear();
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
            if (self)
                self->m_rows.insert(entity.key, {entity.mkey, item->bytes(), entity.sent});
        }
        if (handler)
            handler(items);
    });
}

void OfflineMultimedia::removeItem(int key, Done done)
{
    m_rows.remove(key);
    MultimediaPersistor* store = m_application.multimediaPersistor;
    if (!store) {
        if (done)
            done();
        return;
    }
    store->removeMPE(key, [done] {
        if (done)
            done();
    });
}

int OfflineMultimedia::rowFor(const QString& directory, const QByteArray& bytes) const
{
    // The caller passes the bytes of a loaded item: the very same data first,
    // then equal content under the same folder.
    for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
        if (it->bytes.constData() == bytes.constData() && it->mkey.startsWith(directory))
            return it.key();
    for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
        if (it->bytes == bytes && it->mkey.startsWith(directory))
            return it.key();
    // No row matches: upload still sends the bytes, and keepState then skips the store.
    return -1;
}

// Updates m_rows before the store, so a repeated upload in this run sees the new state too. With
// nothing to write to, then runs directly; otherwise it waits for setSent and needs this object to
// exist still.
void OfflineMultimedia::keepState(int key, const QString& sent, std::function<void()> then)
{
    MultimediaPersistor* store = m_application.multimediaPersistor;
    if (key < 0 || !store) {
        then();
        return;
    }
    if (m_rows.contains(key))
        m_rows[key].sent = sent;
    QPointer<OfflineMultimedia> self(this);
    store->setSent(key, sent, [self, then](bool) {
        if (self)
            then();
    });
}

// The entry in m_uploads lasts only while onSuccess runs; afterwards registerInDatabase no longer
// finds the token. deleteLater keeps the token itself alive until control is back in the event
// loop.
void OfflineMultimedia::handOver(const Uploaded& uploaded, const UploadDone& onSuccess)
{
    // A token the caller hands back to registerInDatabase, within its callback.
    auto* token = new QObject(this);
    m_uploads.insert(token, uploaded);
    if (onSuccess)
        onSuccess(token);
    m_uploads.remove(token);
    token->deleteLater();
}

// The saved state picks the route: with a filesName in it the kept values are handed over without
// a request, otherwise a MultimediaSender posts the bytes and onSuccess follows once the result is
// kept.
void OfflineMultimedia::upload(const QString& directory, const QByteArray& bytes, int width, int height,
                               UploadDone onSuccess, Done onFailure)
{
    const int key = rowFor(directory, bytes);
    const QJsonObject state = key < 0 ? QJsonObject() : stateOf(m_rows.value(key).sent);
    if (state.contains(STATE_FILES_NAME)) {
        // Uploaded by an earlier run: posting it again would store it twice.
        DebugLogger::info(QStringLiteral("Élément multimédia déjà envoyé : ") + directory, this, "upload");
        // The whole saved text goes along, including a recorded registration, which lets
        // registerInDatabase skip its request too.
        Uploaded uploaded{key, state.value(STATE_FILES_NAME).toString(), state.value(STATE_EXTENSION).toString(),
                          state.value(STATE_IMG_URL).toString(), m_rows.value(key).sent};
        QPointer<OfflineMultimedia> self(this);
        QTimer::singleShot(0, this, [self, uploaded, onSuccess] {
            if (self)
                self->handOver(uploaded, onSuccess);
        });
        return;
    }
    // The sender lives until its upload ended, then goes.
    QPointer<OfflineMultimedia> self(this);
    // The success callback needs the sender, whose pointer is known only after its constructor
    // returns. This shared holder is filled below and reads null once the sender is deleted.
    auto holder = std::make_shared<QPointer<MultimediaSender>>();
    auto* sender = new MultimediaSender(
        directory, bytes,
        [self, holder, key, onSuccess] {
            MultimediaSender* done = holder->data();
            if (!self || !done)
                return;
            QJsonObject reached;
            reached.insert(STATE_FILES_NAME, done->filesName);
            reached.insert(STATE_EXTENSION, done->extension);
            reached.insert(STATE_IMG_URL, done->imgUrl);
            // The values are copied out of the sender here, because it may be deleted while
            // keepState waits for the store.
            const Uploaded uploaded{key, done->filesName, done->extension, done->imgUrl, textOf(reached)};
            self->keepState(key, uploaded.sent, [self, uploaded, onSuccess] {
                if (self)
                    self->handOver(uploaded, onSuccess);
            });
        },
        &m_application, width, height,
        [onFailure] {
            if (onFailure)
                onFailure();
        },
        &m_application);
    *holder = sender;
    QObject::connect(sender, &MultimediaSender::finished, sender, &QObject::deleteLater);
}

bool OfflineMultimedia::hasDatabasePlugin() const
{
    return m_application.pluginManager
           && dynamic_cast<MultimediaBrowserDBPlugin*>(m_application.pluginManager->MULTIMEDIA_DB_PLUGIN_INSTANCE());
}

// Without the plugin, or with an unknown token, this returns false and callback is not called. A
// MultimediaSender goes straight to the plugin and no state is kept for it.
bool OfflineMultimedia::registerInDatabase(QObject* upload, const QString& referenceValue, RequestCallback callback)
{
    auto* plugin = m_application.pluginManager ? dynamic_cast<MultimediaBrowserDBPlugin*>(
                                                     m_application.pluginManager->MULTIMEDIA_DB_PLUGIN_INSTANCE())
                                               : nullptr;
    if (!plugin)
        return false;
    if (auto* sender = qobject_cast<MultimediaSender*>(upload))
        return plugin->uploadInDB(*sender, std::move(callback), std::nullopt, referenceValue);
    const auto found = m_uploads.constFind(upload);
    if (found == m_uploads.constEnd())
        return false;
    const Uploaded uploaded = *found;
    QJsonObject state = stateOf(uploaded.sent);
    const QString registration = state.value(STATE_REGISTRATION).toString();
    if (!registration.isEmpty()) {
        // Registered by an earlier run: its record is the one to complete.
        DebugLogger::info(QStringLiteral("Élément multimédia déjà enregistré : ") + uploaded.filesName, this,
                          "registerInDatabase");
        // The saved answer is parsed again and delivered like a fresh one, after this call has
        // returned.
        const XmlAnswer answer = XmlAnswer::parseText(registration);
        QTimer::singleShot(0, this, [answer, callback] {
            if (callback)
                callback(answer, std::nullopt);
        });
        return true;
    }
    QPointer<OfflineMultimedia> self(this);
    const int key = uploaded.key;
    return plugin->uploadInDB(
        uploaded.filesName, uploaded.extension, uploaded.imgUrl,
        [self, key, state, callback](const XmlAnswer& answer) mutable {
            const pugi::xml_node root = answer.root();
            // A missing or empty code also reads as 0, so the answer must carry an element id as
            // well before it is kept. For a missing node value() gives an empty string, so [0] can
            // be read.
            const bool registered = QString::fromUtf8(root.child("status").attribute("code").value()).trimmed().toInt()
                                        == 0
                                    && root.child("elements").child("element").attribute("id").value()[0] != '\0';
            if (!self || !registered) {
                if (callback)
                    callback(answer, std::nullopt);
                return;
            }
            // Added to the state of the upload, so the row holds both results and a later run
            // skips both requests.
            state.insert(STATE_REGISTRATION, answer.toString());
            self->keepState(key, textOf(state), [answer, callback] {
                if (callback)
                    callback(answer, std::nullopt);
            });
        },
        std::nullopt, referenceValue);
}
