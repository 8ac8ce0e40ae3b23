/*
 * Sends pending edits to the server one at a time, as a chain of callbacks instead of a loop.
 * nextStep() picks the next item: a row goes through sendRow(), its requests and completeRow(),
 * which pulls in the photos tied to it, while a multimedia item goes to sendMultimedia(). Requests
 * pass through send() and onAnswer(), where an accepted answer is recorded before the chain moves
 * on. A branch has to lead to nextStep(), finish() or stop(), or the application stays in its
 * loading state. The waiting, sent, removed, held and progressed collections outlive a run, so
 * that a later one picks up where it stopped.
 */
#include "offline/OfflineSyncSender.h"

#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/ports/IMapManager.h"
#include "app/shell/OrvikMobileGP.h"
#include "infosheet/sheet/FicheInfoManagerBase.h"
#include "offline/IOfflineMultimedia.h"
#include "offline/OfflineSyncManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/Event.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include <QTimer>

namespace {
const char* const ORIGIN = "OfflineSyncSender";
const QString FIELD_SEPARATOR = InfoSheetPersistorManager::UPDATE_FIELDS_SEPARATOR;

// pugixml gives an empty string for a missing node, so callers can chain child() calls without
// testing each level.
QString childText(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.child_value());
}

// The identifier of an attribute request.
QString identifierOf(const ModifGeomEdition& row)
{
    // A row without a layer that has something in deleted() goes by that text. Other rows go by
    // alphaJ(), which recordAnswer() may have replaced with the id the server gave.
    if (row.layerName().isEmpty() && !row.deleted().isEmpty())
        return row.deleted();
    return row.alphaJ();
}

// Tells whether a multimedia item belongs to an addition: the database prefix is taken out of the
// item's hash, and what stands before the first underscore must equal the addition's hash. For
// "ab12", "ab12_3" matches and "ab123_1" does not. An empty hash on either side ties nothing, so a
// row without one collects no photos.
bool tiedTo(const ModifGeomEdition& item, const QString& additionHash)
{
    if (additionHash.isEmpty() || item.mkey().isEmpty() || item.multimediaHash().isEmpty())
        return false;
    QString reduced = item.multimediaHash();
    const qsizetype prefix = reduced.indexOf(OfflineSyncSender::MULTIMEDIA_DB_HASH_PREFIX);
    if (prefix >= 0)
        reduced.remove(prefix, OfflineSyncSender::MULTIMEDIA_DB_HASH_PREFIX.size());
    return reduced.section(QLatin1Char('_'), 0, 0) == additionHash;
}

QString withoutFirst(QString text, const QString& part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}
}

OfflineSyncSender::OfflineSyncSender(OrvikMobileGP& application, OfflineSyncManager& manager, QObject* parent)
    : QObject(parent), m_application(application), m_manager(manager)
{
}

OfflineSyncSender::~OfflineSyncSender()
{
    // The queue may live longer than this object and must not call its listeners afterwards.
    if (m_queue)
        m_queue->removeEventListenersOf(this);
}

// Cuts the stored list into names and values at the first "=", so a value may hold more of them:
// "NOTE=a=b" gives NOTE and "a=b". Parts without "=" or without a name, such as "x" or "=x", are
// dropped.
QList<std::pair<QString, QString>> OfflineSyncSender::fieldsToSend(const QString& updateFields)
{
    QList<std::pair<QString, QString>> fields;
    for (const QString& item : updateFields.split(FIELD_SEPARATOR, Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        // A field recorded empty was emptied: it goes empty, as the online
        // save sends it (never the queue's "null" of a missing value).
        QString value = item.mid(equals + 1);
        if (value.isNull())
            value = QStringLiteral("");
        fields.append({item.left(equals), value});
    }
    return fields;
}

// Accepts text that can stand as one component of a path: no slash of either kind, no "..", no
// control character. "a.b" passes, "a/b" and "a..b" do not. Empty text passes too, so callers test
// for it themselves.
bool OfflineSyncSender::isSafePathPart(const QString& text)
{
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1String("..")))
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool OfflineSyncSender::dataVersioning() const
{
    const ApplicationTheme* theme = m_application.applicationTheme;
    const CapabilitiesConfig* capabilities = theme ? theme->capabilitiesConfig() : nullptr;
    return capabilities && capabilities->offlineDataVersioning;
}

// Null when the application has no persistor manager; callers then carry on without writing to the
// store.
ModifGeomEditionPersistor* OfflineSyncSender::store() const
{
    return m_application.modifGeomPersistorManager
               ? m_application.modifGeomPersistorManager->getModifGeomEditionPersistor()
               : nullptr;
}

IOfflineMultimedia* OfflineSyncSender::multimedia() const
{
    return m_manager.multimedia();
}

// Returns the refusal code, or an empty string for an accepted answer. A status element decides
// alone: code 0 is accepted, 12 comes back as "12". Without one the CODE child decides, and an
// answer with neither counts as accepted.
QString OfflineSyncSender::refusalOf(const XmlAnswer& xml)
{
    const pugi::xml_node status = xml.root().child("status");
    if (status) {
        const QString code = QString::fromUtf8(status.attribute("code").value()).trimmed();
        return code.toInt() == 0 ? QString() : code;
    }
    // A sheet's "Update" answers with a CODE (or code) child, "1" when saved: any other
    // value is a refusal, never a success that would drop the user's edit.
    pugi::xml_node code = xml.root().child("CODE");
    if (!code)
        code = xml.root().child("code");
    if (!code || FicheInfoManagerBase::isSaveAccepted(xml))
        return {};
    const QString text = QString::fromUtf8(code.text().get()).trimmed();
    // Callers read an empty string as acceptance, so a refusal without text needs a placeholder.
    return text.isEmpty() ? QStringLiteral("?") : text;
}

// Starts a run. A call during another run is turned away, and its onComplete is neither kept nor
// called.
void OfflineSyncSender::sync(const QList<ModifGeomEditionPtr>& items, CompleteHandler onComplete)
{
    if (m_running) {
        DebugLogger::warn(QStringLiteral("Envoi refusé : un envoi est déjà en cours"), ORIGIN, "sync");
        VyAlert::info(ALREADY_RUNNING);
        return;
    }
    DebugLogger::info(QStringLiteral("Envoi de %1 élément(s) en attente").arg(items.size()), ORIGIN, "sync");
    m_running = true;
    // Numbers the runs, so that an answer still being recorded when its run stops is not handed to
    // the handler of the next run.
    ++m_run;
    m_toSync = items;
    // Kept apart from m_toSync, which shrinks as items are taken, so that the progress text has a
    // fixed total.
    m_count = int(items.size());
    m_index = 0;
    m_onComplete = std::move(onComplete);
    m_application.setLoading();
    nextStep();
}

// Advances the chain by one item; called again whenever an item is settled. The network is tested
// at each step, so a loss in the middle of a run stops it before the next request.
void OfflineSyncSender::nextStep()
{
    if (!m_running)
        return;
    if (!RequestManager::IS_ONLINE) {
        DebugLogger::warn(QStringLiteral("Envoi interrompu : pas de réseau"), ORIGIN, "syncNextMGE");
        VyAlert::info(NO_NETWORK);
        stop();
        return;
    }
    // Photos of an addition interrupted earlier go first, then its row.
    if (!m_waitingMultimedia.isEmpty() || m_deferredRowId != ModifGeomEdition::NO_ID) {
        sendNextWaiting();
        return;
    }
    // Skipped items count as well, so the number shown is the position in the list given to
    // sync().
    ++m_index;
    if (m_toSync.isEmpty()) {
        finish();
        return;
    }
    VyAlert::infoLight(PROGRESS + QString::number(m_index) + QStringLiteral(" sur ") + QString::number(m_count));
    const ModifGeomEditionPtr item = m_toSync.takeFirst();
    if (!item) {
        nextStep();
        return;
    }
    if (item->isMultimedia()) {
        // A photo can be in the list and also have gone with its addition. With a list of an
        // addition and its photo, completeRow() sends the photo on the first step, and the second
        // step finds its key here and passes on.
        if (m_sentMultimedia.contains(item->key())) {
            nextStep();
            return;
        }
        sendMultimedia(item);
        return;
    }
    // The list may have been loaded before an earlier step or run removed the row; sending it
    // again would apply the edit twice.
    if (m_removedRows.contains(item->id())) {
        nextStep();
        return;
    }
    // The queue still holds this row's request and sends it again after the new login, so a second
    // one from here would be a duplicate.
    if (m_heldRows.contains(item->id())) {
        DebugLogger::warn(QStringLiteral("Modification ") + QString::number(item->id())
                              + QStringLiteral(" non renvoyée : sa demande attend la reconnexion"),
                          ORIGIN, "syncNextMGE");
        nextStep();
        return;
    }
    // Has to come before sendRow(), which chooses what to send from the row's state.
    catchUp(item);
    sendRow(item);
}

void OfflineSyncSender::finish()
{
    DebugLogger::info(QStringLiteral("Envoi terminé"), ORIGIN, "syncNextMGE");
    m_running = false;
    m_application.setNotLoading();
    // The handler is moved out, with m_running already false, before it is called, so that it can
    // start a new run from within.
    const CompleteHandler complete = std::exchange(m_onComplete, {});
    if (complete)
        complete();
}

// Ends the run early and drops onComplete without calling it. The waiting photos and the deferred
// row are kept on purpose: the next run begins with them. An answer still on its way is recorded
// later through its own exchange.
void OfflineSyncSender::stop(bool broadcast)
{
    m_running = false;
    m_toSync.clear();
    m_onComplete = {};
    m_application.setNotLoading();
    if (broadcast) {
        Event reload(OfflineSyncManager::RELOAD_OFFLINE_SYNC);
        EventBroker::broadcast(reload);
    }
}

void OfflineSyncSender::fail(const QString& message, const char* method)
{
    DebugLogger::error(message, ORIGIN, method);
    VyAlert::error(message);
    stop();
}

// Enters the row's sequence at the point its state shows. From REQUESTS_SENT on nothing is sent
// and the row is completed; at FIRST_REQUEST_SENT the attributes remain; below that, a row with a
// layer sends its geometry and a row without one sends its attributes as the first request.
void OfflineSyncSender::sendRow(const ModifGeomEditionPtr& row)
{
    DebugLogger::info(QStringLiteral("Envoi de la modification ") + QString::number(row->id()), ORIGIN, "syncMGE");
    if (row->syncState() >= ModifGeomEdition::REQUESTS_SENT) {
        completeRow(row);
        return;
    }
    if (row->syncState() == ModifGeomEdition::FIRST_REQUEST_SENT) {
        // Accepted by an earlier run: only what followed is sent.
        sendAttributeRequest(row, Step::AttributeRequest,
                             [this, row](const XmlAnswer& xml) { onAttributeAnswer(row, xml); });
        return;
    }
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!row->layerName().isEmpty()) {
        QString body;
        if (dataVersioning()) {
            const QString outputSize = m_application.mapManager ? m_application.mapManager->outputSize() : QString();
            body = builder->createPluginCommand(DATA_VERSIONING, {{"PLUGIN_ACTION", "ValidateGeo"},
                                                                  {"name", row->layerName()},
                                                                  {"EMPRISE", row->bounds()},
                                                                  {"OUTPUTSIZE", outputSize},
                                                                  {"ADDED", row->added()},
                                                                  {"DELETED", row->deleted()},
                                                                  {"EDITED", row->edited()}});
        } else {
            body = builder->createEditionToolCommand(row->layerName(), row->added(), row->edited(), row->deleted(),
                                                     row->bounds());
        }
        send(body, row, Step::FirstRequest, [this, row](const XmlAnswer& xml) { onFirstAnswer(row, xml); });
        return;
    }
    // Neither a layer nor fields: there is nothing to tell the server, so the row is deleted and
    // the chain goes on.
    if (row->updateFields().isEmpty()) {
        removeRow(row, [this] { nextStep(); });
        return;
    }
    sendAttributeRequest(row, Step::FirstRequest, [this, row](const XmlAnswer& xml) { onFirstAnswer(row, xml); });
}

// Sends the row's fields, as the second request after a geometry, as the one request of a row
// without a layer, or for the row that describes a registered photo. A row without fields has
// nothing left to send and is completed directly.
void OfflineSyncSender::sendAttributeRequest(const ModifGeomEditionPtr& row, Step step,
                                             std::function<void(const XmlAnswer&)> onAnswer)
{
    if (row->updateFields().isEmpty()) {
        completeRow(row);
        return;
    }
    const auto fields = fieldsToSend(row->updateFields());
    IFormatterFactory* builder = FormatterFactory::getInstance();
    QString body;
    if (dataVersioning()) {
        QStringList joined;
        for (const auto& [name, value] : fields)
            joined << name + QLatin1Char('=') + value;
        // With an id from the geometry's answer the fields are attached to that modification;
        // without one the object is addressed by its info name and identifier.
        if (row->modificationId() != ModifGeomEdition::NO_ID)
            body = builder->createPluginCommand(DATA_VERSIONING, {{"updateFields", joined.join(QLatin1Char('!'))},
                                                                  {"name", row->layerName()},
                                                                  {"PLUGIN_ACTION", "ValidateAlpha"},
                                                                  {"modifId", row->modificationId()}});
        else
            body = builder->createPluginCommand(DATA_VERSIONING, {{"updateFields", joined.join(QLatin1Char('!'))},
                                                                  {"name", row->infoName()},
                                                                  {"PLUGIN_ACTION", "ValidateInfo"},
                                                                  {"alphaJ", identifierOf(*row)}});
    } else {
        IFormatterFactory::Pairs pairs;
        for (const auto& [name, value] : fields)
            pairs.append({name, value});
        body = builder->createInfoSheetUpdateCommand(row->infoName(), identifierOf(*row),
                                                     IFormatterFactory::DEFAULT_STATE, pairs);
    }
    send(body, row, step, std::move(onAnswer));
}

// Decides whether a second request is due. A refusal stops the run with the state unchanged, so
// the row stays in the store and is sent again by a later run.
void OfflineSyncSender::onFirstAnswer(const ModifGeomEditionPtr& row, const XmlAnswer& xml)
{
    const QString refusal = refusalOf(xml);
    if (!refusal.isEmpty()) {
        fail(REQUEST_ERROR + refusal + QLatin1Char(')'), "onMGESyncHandler");
        return;
    }
    // recordAnswer has taken the ids from the answer and written how far the row went.
    if (row->syncState() != ModifGeomEdition::FIRST_REQUEST_SENT) {
        completeRow(row);
        return;
    }
    sendAttributeRequest(row, Step::AttributeRequest,
                         [this, row](const XmlAnswer& answer) { onAttributeAnswer(row, answer); });
}

void OfflineSyncSender::onAttributeAnswer(const ModifGeomEditionPtr& row, const XmlAnswer& xml)
{
    const QString refusal = refusalOf(xml);
    if (!refusal.isEmpty()) {
        fail(REQUEST_ERROR + refusal + QLatin1Char(')'), "onMGESyncHandler");
        return;
    }
    completeRow(row);
}

// Reached when the server has accepted the row's requests. Tied photos are moved to the waiting
// list; if there are any, the sheet is asked first, because their keys need the layer name and
// identifier the server knows. Without photos the row is deleted and the chain moves on.
void OfflineSyncSender::completeRow(const ModifGeomEditionPtr& row)
{
    bool tied = false;
    for (const ModifGeomEditionPtr& item : m_manager.multimediaMGEs) {
        // A row interrupted during its photos comes through here again, so those already sent or
        // already waiting are left out.
        if (!item || !tiedTo(*item, row->additionHash()) || m_sentMultimedia.contains(item->key())
            || m_waitingMultimedia.contains(item))
            continue;
        m_waitingMultimedia.append(item);
        tied = true;
    }
    if (m_application.infoSheetPersistorManager && !row->infoName().isEmpty())
        m_application.infoSheetPersistorManager->setInfoSheetSync(row->infoName(), row->alphaJ());
    if (tied) {
        auto getInfo = [this, row] {
            const QString body = FormatterFactory::getInstance()->createInformationAlphaCommand(
                row->infoName(), row->alphaJ(), QStringLiteral("0@0"), false, QStringLiteral(""),
                QStringLiteral(""), QString(), false);
            send(body, row, Step::GetInfo, [this, row](const XmlAnswer& xml) { onGetInfoAnswer(row, xml); });
        };
        // The row stays in the store while its photos go, so the state has to say first that its
        // requests were accepted; otherwise a later run would create the object twice. The write
        // may finish after a stop, hence the test of m_running before asking.
        if (row->syncState() < ModifGeomEdition::REQUESTS_SENT)
            writeState(row, ModifGeomEdition::REQUESTS_SENT, [this, getInfo] {
                if (m_running)
                    getInfo();
            });
        else
            getInfo();
        return;
    }
    // The row completed here can be the one describing a photo, while the addition owning that
    // photo is still deferred. That addition is removed too, without a callback, so that the chain
    // moves on once, from the second removal.
    if (m_deferredRowId != ModifGeomEdition::NO_ID) {
        auto deferred = std::make_shared<ModifGeomEdition>();
        deferred->setId(std::exchange(m_deferredRowId, ModifGeomEdition::NO_ID));
        removeRow(deferred, {});
    }
    removeRow(row, [this] { nextStep(); });
}

// Takes the layer name and the identifier from the sheet and writes them into the keys of the
// waiting photos, then starts sending those. Without both values no key can be built, so the run
// stops and the photos keep waiting.
void OfflineSyncSender::onGetInfoAnswer(const ModifGeomEditionPtr& row, const XmlAnswer& xml)
{
    const QString layerName = childText(xml.root().child("COUCHE").child("NAME"));
    const QString identifier
        = childText(xml.root().child("INFO").child("VALEUR_INFO").child("COL_VALEUR").child("VAL"));
    if (layerName.isEmpty() || identifier.isEmpty()) {
        DebugLogger::error(QStringLiteral("Fiche sans nom de couche ou identifiant"), ORIGIN,
                           "getInfoSheetXMLHandler");
        stop();
        return;
    }
    // Both texts come from the server's answer and become parts of upload paths, so a separator or
    // ".." in them would change the folder.
    if (!isSafePathPart(layerName) || !isSafePathPart(identifier)) {
        fail(UNSAFE_ANSWER, "getInfoSheetXMLHandler");
        return;
    }
    for (const ModifGeomEditionPtr& item : std::as_const(m_waitingMultimedia)) {
        QString key = item->mkey();
        // For a database item the marker is taken out, the identifier is added if the rest is
        // empty or ends in a separator, and the marker is put back at the end. With identifier 17,
        // "docs/" becomes "docs/17" plus the marker, and a key that already ends in a value keeps
        // it.
        if (key.contains(MULTIMEDIA_DB_PART)) {
            key = withoutFirst(key, MULTIMEDIA_DB_PART);
            if (key.isEmpty() || key.endsWith(QLatin1Char('/')) || key.endsWith(QLatin1Char('\\')))
                key += identifier;
            key += MULTIMEDIA_DB_PART;
        } else {
            // For other items, layer ROADS and identifier 17 turn "photos/" into
            // "photos/ROADS/17". A key that already contains "ROADS/17" is left alone, so doing
            // this again after an interrupted run adds nothing. A key without a slash is taken to
            // use backslashes.
            const QString separator = key.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
            const QString suffix = layerName + separator + identifier;
            if (!key.contains(suffix)) {
                if (!key.endsWith(separator))
                    key += separator;
                key += suffix;
            }
        }
        item->setMkey(key);
    }
    // From now on this row waits for its photos; it is deleted only after they have left the
    // waiting list.
    if (m_deferredRowId == ModifGeomEdition::NO_ID)
        m_deferredRowId = row->id();
    sendNextWaiting();
}

// Moves the row to a new state in memory, then in the store. `then` runs even if the write fails:
// m_progressed remembers the row, and catchUp() passes its state on to later runs. Without a store
// `then` runs at once, within this call.
void OfflineSyncSender::writeState(const ModifGeomEditionPtr& row, int state, std::function<void()> then)
{
    row->setSyncState(state);
    if (row->id() != ModifGeomEdition::NO_ID)
        m_progressed.insert(row->id(), row);
    ModifGeomEditionPersistor* rows = store();
    if (!rows) {
        if (then)
            then();
        return;
    }
    QPointer<OfflineSyncSender> self(this);
    rows->updateMGESyncState(*row, [self, row, then](bool ok) {
        if (!ok)
            DebugLogger::error(QStringLiteral("L'état d'envoi de la modification ") + QString::number(row->id())
                                   + QStringLiteral(" n'a pas pu être enregistré"),
                               ORIGIN, "recordState");
        if (self && then)
            then();
    });
}

// Notes on the row how far the server accepted it, before the step's handler sees the answer.
// `then` is called in any case, also when there is nothing to note: a refusal, a sheet request or
// a multimedia item.
void OfflineSyncSender::recordAnswer(const ExchangePtr& exchange, const XmlAnswer& xml, std::function<void()> then)
{
    const ModifGeomEditionPtr& row = exchange->row;
    if (!row || exchange->step == Step::GetInfo || !refusalOf(xml).isEmpty() || row->isMultimedia()) {
        then();
        return;
    }
    // One accepted answer is enough unless it names an object whose fields are still to be sent. A
    // new shape answered with ID 42 gets alphaJ "42"; with fields it stops at FIRST_REQUEST_SENT,
    // without fields it goes straight to REQUESTS_SENT. The ids are set before writeState() hands
    // the row to the store, because the second request needs them.
    int state = ModifGeomEdition::REQUESTS_SENT;
    if (exchange->step != Step::AttributeRequest) {
        bool callsForAttributes = false;
        if (dataVersioning()) {
            const pugi::xml_node modification = xml.root().child("modification");
            if (modification && !row->updateFields().isEmpty()) {
                row->setModificationId(QString::fromUtf8(modification.attribute("id").value()).trimmed().toInt());
                callsForAttributes = true;
            }
        } else {
            const pugi::xml_node shape = xml.root().child("ADDED").child("SHAPE");
            if (shape) {
                row->setAlphaJ(childText(shape.child("ID")));
                callsForAttributes = true;
            }
        }
        if (callsForAttributes && !row->updateFields().isEmpty())
            state = ModifGeomEdition::FIRST_REQUEST_SENT;
    }
    // The state does not go backwards, so a late answer cannot reopen a row that has got further.
    if (row->syncState() >= state) {
        then();
        return;
    }
    writeState(row, state, std::move(then));
}

// The caller may pass another object for a row already worked on, loaded before its state was
// written or after the write failed. If the remembered one got further, its state and the two ids
// the next request uses are copied over; otherwise the row is left as it is.
void OfflineSyncSender::catchUp(const ModifGeomEditionPtr& row) const
{
    const ModifGeomEditionPtr known = m_progressed.value(row->id());
    if (!known || known == row || known->syncState() <= row->syncState())
        return;
    row->setSyncState(known->syncState());
    row->setModificationId(known->modificationId());
    row->setAlphaJ(known->alphaJ());
}

void OfflineSyncSender::removeRow(const ModifGeomEditionPtr& row, std::function<void()> then)
{
    ModifGeomEditionPersistor* rows = store();
    // Noted before the deletion is confirmed, so that the same row later in the list is skipped in
    // the meantime, and also if the deletion fails.
    m_removedRows.insert(row->id());
    if (!rows) {
        if (then)
            then();
        return;
    }
    QPointer<OfflineSyncSender> self(this);
    QPointer<ModifGeomEditionPersistor> target(rows);
    rows->deleteMGE(row->id(), [self, target, row, then](bool ok) {
        if (!self)
            return;
        if (!ok && target) {
            // Accepted by the server: it must never go again, even if the row stays.
            DebugLogger::error(QStringLiteral("La modification envoyée ") + QString::number(row->id())
                                   + QStringLiteral(" n'a pas pu être supprimée, elle est marquée envoyée"),
                               ORIGIN, "removeMGE");
            row->setSyncState(ModifGeomEdition::SENT);
            target->updateMGESyncState(*row, {});
        }
        // After a stop the deletion still takes effect, but the chain is not continued.
        if (then && self->m_running)
            then();
    });
}

// Sends the next waiting photo. When none is left, the addition they belonged to is deleted; with
// no addition deferred either, the chain returns to the ordinary list.
void OfflineSyncSender::sendNextWaiting()
{
    if (m_waitingMultimedia.isEmpty()) {
        if (m_deferredRowId == ModifGeomEdition::NO_ID) {
            nextStep();
            return;
        }
        auto deferred = std::make_shared<ModifGeomEdition>();
        // The id is cleared before the removal, because nextStep() would otherwise come back here
        // for the same row.
        deferred->setId(std::exchange(m_deferredRowId, ModifGeomEdition::NO_ID));
        removeRow(deferred, [this] { nextStep(); });
        return;
    }
    // The item is read, not taken out: it leaves the list through dropWaiting() once settled, so a
    // run stopped during the upload tries it again next time.
    sendMultimedia(m_waitingMultimedia.first());
}

void OfflineSyncSender::dropWaiting(const ModifGeomEditionPtr& item)
{
    m_waitingMultimedia.removeOne(item);
}

// Uploads one item. A key without the database marker is the upload path, and the upload alone
// settles the item. With the marker, the file is uploaded to the folder part and then registered
// in the database under the reference value that ends the key.
void OfflineSyncSender::sendMultimedia(const ModifGeomEditionPtr& item)
{
    IOfflineMultimedia* media = multimedia();
    const QString key = item->mkey();
    DebugLogger::info(QStringLiteral("Envoi de l'élément multimédia ") + key, ORIGIN, "syncMGEMultimedia");
    QPointer<OfflineSyncSender> self(this);
    auto onFailure = [self] {
        if (!self)
            return;
        DebugLogger::error(QStringLiteral("Échec de l'envoi de l'élément multimédia"), ORIGIN, "onMultimediaError");
        self->stop();
    };
    if (!key.contains(MULTIMEDIA_DB_PART)) {
        if (!media) {
            DebugLogger::warn(QStringLiteral("Aucun module multimédia pour ") + key, ORIGIN, "syncMGEMultimedia");
            // Taken off the waiting list, as nextStep() would otherwise pick it again at once. It
            // is not marked as sent, so a later run can still try it.
            dropWaiting(item);
            nextStep();
            return;
        }
        media->upload(key, item->bytes(), item->w(), item->h(), [self, item](QObject*) {
            if (self)
                self->onMultimediaSent(item);
        }, onFailure);
        return;
    }
    const QString rest = withoutFirst(key, MULTIMEDIA_DB_PART);
    // Cuts after the last slash, or after the last backslash if there is no slash: "docs/17" gives
    // the folder "docs/" and the value "17". Without a separator cut is -1, so the folder is empty
    // and the whole text is the value.
    qsizetype cut = rest.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = rest.lastIndexOf(QLatin1Char('\\'));
    const QString directory = rest.left(cut + 1);
    const QString referenceValue = rest.mid(cut + 1);
    if (referenceValue.isEmpty() || !media || !media->hasDatabasePlugin()) {
        DebugLogger::warn(QStringLiteral("Élément multimédia ignoré (sans valeur de référence ou sans module) : ")
                              + key,
                          ORIGIN, "syncMGEMultimedia");
        dropWaiting(item);
        nextStep();
        return;
    }
    // A backslash can remain after a cut at a slash: "a/b\c" leaves "b\c", which is refused here.
    if (!isSafePathPart(referenceValue)) {
        fail(UNSAFE_ANSWER, "syncMGEMultimedia");
        return;
    }
    media->upload(directory, item->bytes(), item->w(), item->h(), [self, item, referenceValue](QObject* upload) {
        if (!self)
            return;
        // Fetched again because the multimedia side may have been replaced or taken away while the
        // upload was running.
        IOfflineMultimedia* current = self->multimedia();
        const bool sent = current
                          && current->registerInDatabase(upload, referenceValue, [self, item](const XmlAnswer& xml) {
                                 if (self)
                                     self->onDatabaseUpload(item, xml);
                             });
        if (!sent)
            self->fail(DB_UPLOAD_ERROR, "onMultimediaDBUpload");
    }, onFailure);
}

void OfflineSyncSender::onMultimediaSent(const ModifGeomEditionPtr& item)
{
    // Marked and taken off the list before nextStep() can run, or the same item would be picked
    // again. The local copy is removed last, and the chain waits for that.
    m_sentMultimedia.insert(item->key());
    dropWaiting(item);
    IOfflineMultimedia* media = multimedia();
    if (!media) {
        nextStep();
        return;
    }
    QPointer<OfflineSyncSender> self(this);
    media->removeItem(item->key(), [self] {
        if (self)
            self->nextStep();
    });
}

// Handles the answer to the registration, which carries the id of the new database record. The
// pending row describing the photo still bears the photo's hash as its alphaJ; it is looked up by
// that hash, given the real id, and its fields are sent. Without such a row the item is settled as
// it stands.
void OfflineSyncSender::onDatabaseUpload(const ModifGeomEditionPtr& item, const XmlAnswer& xml)
{
    if (!refusalOf(xml).isEmpty()) {
        fail(DB_UPLOAD_ERROR, "onMultimediaDBUpload");
        return;
    }
    const QString recordId = QString::fromUtf8(xml.root().child("elements").child("element").attribute("id").value());
    if (recordId.isEmpty()) {
        DebugLogger::error(QStringLiteral("Réponse d'enregistrement sans identifiant"), ORIGIN,
                           "onMultimediaDBUpload");
        stop();
        return;
    }
    ModifGeomEditionPersistor* rows = store();
    if (!rows) {
        onMultimediaSent(item);
        return;
    }
    QPointer<OfflineSyncSender> self(this);
    rows->loadMGEs([self, item, recordId](const QList<ModifGeomEditionPtr>& all) {
        if (!self || !self->m_running)
            return;
        ModifGeomEditionPtr recordRow;
        for (const ModifGeomEditionPtr& row : all)
            if (row->alphaJ() == item->multimediaHash()) {
                recordRow = row;
                break;
            }
        if (!recordRow) {
            self->onMultimediaSent(item);
            return;
        }
        recordRow->setAlphaJ(recordId);
        if (recordRow->updateFields().isEmpty()) {
            // The item is settled here and not through onMultimediaSent(), which would move the
            // chain on as well; the one continuation is left to removeRow().
            self->m_sentMultimedia.insert(item->key());
            self->dropWaiting(item);
            if (IOfflineMultimedia* media = self->multimedia())
                media->removeItem(item->key(), {});
            self->removeRow(recordRow, [self] {
                if (self)
                    self->nextStep();
            });
            return;
        }
        self->sendAttributeRequest(recordRow, Step::RecordRowRequest, [self, item, recordRow](const XmlAnswer& xml) {
            if (self)
                self->onRecordRowAnswer(item, recordRow, xml);
        });
    });
}

// Settles the photo once the server has taken the fields of its describing row. On a refusal the
// run stops before the photo is marked as sent. The describing row then goes on like any first
// answer, which also carries the chain further, so removeItem gets no callback.
void OfflineSyncSender::onRecordRowAnswer(const ModifGeomEditionPtr& item, const ModifGeomEditionPtr& recordRow,
                                          const XmlAnswer& xml)
{
    const QString refusal = refusalOf(xml);
    if (!refusal.isEmpty()) {
        fail(REQUEST_ERROR + refusal + QStringLiteral(", 'onMGEFromMultimediaDBSyncHandler')"),
             "onMGEFromMultimediaDBSyncHandler");
        return;
    }
    m_sentMultimedia.insert(item->key());
    dropWaiting(item);
    if (IOfflineMultimedia* media = multimedia())
        media->removeItem(item->key(), {});
    onFirstAnswer(recordRow, xml);
}

void OfflineSyncSender::send(const QString& body, const ModifGeomEditionPtr& row, Step step,
                             std::function<void(const XmlAnswer&)> onAnswer)
{
    RequestManager* queue = RequestManager::getInstance();
    // The listeners are attached at the first request and moved if the queue instance has changed
    // since, so that release and expiry events come from the queue in use.
    if (queue != m_queue) {
        if (m_queue)
            m_queue->removeEventListenersOf(this);
        m_queue = queue;
        queue->addEventListener(RequestManager::RELEASE_APPLICATION, this, &OfflineSyncSender::onQueueReleased);
        queue->addEventListener(RequestManager::SESSION_EXPIRED, this, &OfflineSyncSender::onSessionExpired);
    }
    // The request's callback keeps the exchange alive, while the exchange refers back to the
    // request weakly; two strong references would keep both alive for good.
    auto exchange = std::make_shared<Exchange>(Exchange{row, step, {}});
    QPointer<OfflineSyncSender> self(this);
    // Bound to its row and step: an answer that comes after its run (the
    // queue sends a refused request again after a new login) still lands on its row.
    const RequestPtr request = std::make_shared<Request>(body, [self, exchange, onAnswer](const XmlAnswer& xml) {
        if (self)
            self->onAnswer(exchange, xml, onAnswer);
    });
    exchange->request = request;
    // Set before the request is queued, so that an event or answer raised while adding it already
    // finds the exchange.
    m_inFlight = exchange;
    m_answered = false;
    queue->addRequestToStack(request);
}

// Tells whether the exchange's request is the latest one the queue reports. A request that has
// been destroyed no longer locks and counts as not in flight.
bool OfflineSyncSender::isInFlight(const ExchangePtr& exchange) const
{
    const RequestPtr request = exchange ? exchange->request.lock() : nullptr;
    return m_queue && request && m_queue->latestRequest() == request;
}

// Receives each answer, on time or late. An answer belonging to the current exchange of a live run
// is recorded and passed to its handler; one arriving after a stop is still recorded on its row,
// but moves no chain forward.
void OfflineSyncSender::onAnswer(const ExchangePtr& exchange, const XmlAnswer& xml,
                                 const std::function<void(const XmlAnswer&)>& handler)
{
    if (exchange->heldForLogin && exchange->row) {
        exchange->heldForLogin = false;
        m_heldRows.remove(exchange->row->id());
    }
    const bool current = m_running && m_inFlight == exchange;
    if (current) {
        m_answered = true;
        m_inFlight.reset();
    } else {
        DebugLogger::info(QStringLiteral("Réponse arrivée après la fin de son envoi, enregistrée sur la modification ")
                              + QString::number(exchange->row ? exchange->row->id() : ModifGeomEdition::NO_ID),
                          ORIGIN, "onMGESyncHandler");
    }
    // What the server accepted is written first, in this very turn, so that
    // a stop or a kill after it never sends the row's request again.
    QPointer<OfflineSyncSender> self(this);
    const quint64 run = m_run;
    // Recording may wait for the store, and in that time the run can stop and another begin.
    // Comparing m_run as well as m_running keeps the old answer out of the new run.
    recordAnswer(exchange, xml, [self, current, run, handler, xml] {
        if (self && current && self->m_running && self->m_run == run)
            handler(xml);
    });
}

// Marks the row whose request the queue keeps for after the login, so that a new run passes over
// it until onAnswer() lifts the mark. A sheet request changes nothing on the server, so its row
// needs no hold.
void OfflineSyncSender::onSessionExpired(Event&)
{
    // The queue keeps the refused request and sends it again after the new login.
    if (!isInFlight(m_inFlight) || !m_inFlight->row
        || m_inFlight->step == Step::GetInfo)
        return;
    m_inFlight->heldForLogin = true;
    m_heldRows.insert(m_inFlight->row->id());
}

void OfflineSyncSender::onQueueReleased(Event&)
{
    // Released for our exchange: unless its callback runs right after, it failed.
    if (!isInFlight(m_inFlight))
        return;
    QPointer<OfflineSyncSender> self(this);
    const ExchangePtr exchange = m_inFlight;
    // A zero timer lets the current turn finish first, so an answer delivered right after the
    // release is seen before the exchange is judged.
    QTimer::singleShot(0, this, [self, exchange] {
        if (self)
            self->checkExchange(exchange);
    });
}

// Ends the run when the exchange left the queue without an answer. An answered exchange, a newer
// one or a stopped run makes the check pointless; without the check a lost request would leave the
// run waiting with the application busy.
void OfflineSyncSender::checkExchange(const ExchangePtr& exchange)
{
    if (!m_running || m_inFlight != exchange || m_answered)
        return;
    // Still in flight: released by someone else.
    if (isInFlight(exchange))
        return;
    m_inFlight.reset();
    fail(EXCHANGE_FAILED, "onMGESyncHandler");
}
