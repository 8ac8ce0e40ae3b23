/*
 * Chooses between the server and the local stores for each sheet request, and queues values
 * entered offline as pending edits. A request enters at getDataFromOrvik, which either leaves it
 * to the base class or calls readLocally; the sheet found there is handed on through the event.
 * Saving runs through storeOfflinePostData, which reports its outcome later through a callback.
 * Both store managers are set from outside and may be null, so their users test them first.
 */
#include "infosheet/sheet/FicheInfoManager.h"

#include "app/ports/IFicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"
#include "infosheet/sheet/IFicheInfoDataParser.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/util/XMLUtils.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/InfoSheetAsyncPersistor.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/MGESearchResultModel.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/PersistorEvent.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>

#include <cstring>

namespace {

// Sets the work mode for one synchronous read and puts the previous one back,
// whatever way the read ends.
class WorkModeScope {
public:
    // The mode is one static value shared by the whole process, so nested scopes must end in
    // reverse order, as local variables do.
    explicit WorkModeScope(const QString& mode) : m_previous(ConnectionPool::CONNECTION_POOL_TYPE)
    {
        ConnectionPool::CONNECTION_POOL_TYPE = mode;
    }
    ~WorkModeScope() { ConnectionPool::CONNECTION_POOL_TYPE = m_previous; }
    // A copy would put the previous mode back a second time, at its own end.
    WorkModeScope(const WorkModeScope&) = delete;
    WorkModeScope& operator=(const WorkModeScope&) = delete;

private:
    QString m_previous;
};

// Clears all children first, elements included, so the value ends up as the node's only content.
void setElementText(pugi::xml_node node, const QString& value)
{
    while (node.first_child())
        node.remove_child(node.first_child());
    node.append_child(pugi::node_pcdata).set_value(value.toUtf8().constData());
}

} // namespace

FicheInfoManager::FicheInfoManager(QObject* parent) : FicheInfoManagerBase(parent)
{
    ficheInfoDataParser()->setUseProxy(true);
}

FicheInfoManager::~FicheInfoManager() = default;

void FicheInfoManager::setFicheInfoDataParser(IFicheInfoDataParser* parser)
{
    FicheInfoManagerBase::setFicheInfoDataParser(parser);
    // A replacement parser arrives with its own setting, so the proxy flag is applied again here,
    // to the parser the base class now returns.
    ficheInfoDataParser()->setUseProxy(true);
}

InfoSheetPersistorManager* FicheInfoManager::infoSheetPersistorManager() const
{
    return m_infoSheetPersistorManager;
}

void FicheInfoManager::setInfoSheetPersistorManager(InfoSheetPersistorManager* stores)
{
    m_infoSheetPersistorManager = stores;
}

ModifGeomPersistorManager* FicheInfoManager::modifGeomPersistorManager() const
{
    return m_modifGeomPersistorManager;
}

void FicheInfoManager::setModifGeomPersistorManager(ModifGeomPersistorManager* stores)
{
    m_modifGeomPersistorManager = stores;
}

ModifGeomEditionPersistor* FicheInfoManager::pendingEdits() const
{
    return m_modifGeomPersistorManager ? m_modifGeomPersistorManager->getModifGeomEditionPersistor() : nullptr;
}

// Runs the step at once when the keys are loaded, otherwise on the next ready event. Callers must
// cope with both, as the step may run before this method returns.
void FicheInfoManager::whenReady(ModifGeomEditionPersistor* edits, std::function<void()> step)
{
    if (edits->keysLoaded()) {
        step();
        return;
    }
    // The id is known only after addEventListener returns, yet the listener needs it; the shared
    // holder lets it read the value filled in later.
    auto id = std::make_shared<ListenerId>();
    *id = edits->addEventListener(PersistorEvent::PERSISTOR_READY, edits, [edits, id, step](Event&) {
        // Removed before the step, which thus runs once even if the ready event is sent again.
        edits->removeEventListener(PersistorEvent::PERSISTOR_READY, *id);
        step();
    });
}

void FicheInfoManager::removeMGEByHash(const QString& hash)
{
    if (ModifGeomEditionPersistor* edits = pendingEdits())
        edits->removeMGEByHash(hash);
}

// The server is used only when all four conditions hold. An addition or a selection is read
// locally even while online.
void FicheInfoManager::getDataFromOrvik(FicheInfoEvent& event)
{
    const SearchResultModel& srm = *event.srm();
    if (RequestManager::IS_ONLINE && ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::ONLINE
        && !isAddition(srm) && !isSelection(srm)) {
        FicheInfoManagerBase::getDataFromOrvik(event);
        return;
    }
    readLocally(event);
}

void FicheInfoManager::readLocally(FicheInfoEvent& event)
{
    const SearchResultModelPtr& srm = event.srm();
    XmlAnswer sheet;
    InfoSheetPersistorManager* stores = m_infoSheetPersistorManager;
    if (isAddition(*srm)) {
        if (stores) {
            // The mode alone does not move a connection the pool already holds:
            // the read goes to the offline folder's own store.
            const WorkModeScope offline(ConnectionPool::OFFLINE);
            sheet = stores->getOfflineInfoSheet(srm->infoName(), MODEL_EMPTY_ADD, event.isEdition());
        }
        // Set even when no model was found, and before the event is handed on, so that receivers
        // can tell an addition from an edit.
        event.setIsForAdding(true);
        if (sheet.isXml()) {
            // Only this kind of result carries a pending edit; for others the empty model is shown
            // as stored.
            if (const auto* pending = dynamic_cast<const MGESearchResultModel*>(srm.get()))
                sheet = mergeUpdateFieldsWithXML(pending->mge().get(), sheet);
        }
    } else if (stores && isSelection(*srm)) {
        sheet = stores->getSelectionInfoSheet(srm->infoName(), srm->champGeo());
    } else if (stores) {
        sheet = stores->getInfoSheet(srm->infoName(), srm->champGeo(), event.isEdition());
    }
    // Placed ahead of the test so that it runs whether or not a sheet was found.
    releaseApplication();
    if (!sheet.isXml()) {
        DebugLogger::error(QStringLiteral("Impossible de récupérer la fiche info en offline (fiche info pas dans SQL)"),
                           this, QStringLiteral("getDataFromOrvik"));
        VyAlert::infoLight(OFFLINE_SHEET_MISSING_MESSAGE);
        settleFactoryView(event.view());
        return;
    }
    // A body that already shows a sheet (its pencil, its cancel) switches at
    // once: a late switch would put the next button under the user's finger.
    const bool shown = event.view() && event.view()->dataToLoad();
    handOnLater(sheet, event, shown ? 0 : m_localReadDelay);
}

void FicheInfoManager::registerInfoSheet(const XmlAnswer& sheet, bool isEdition)
{
    if (m_infoSheetPersistorManager)
        m_infoSheetPersistorManager->putInfoSheet(sheet, isEdition);
}

// Puts the values of a pending edit back into the sheet model, so that reopening an addition shows
// what was typed. It writes into the tree of the model it is given and returns that same model.
XmlAnswer FicheInfoManager::mergeUpdateFieldsWithXML(const ModifGeomEdition* edit, const XmlAnswer& model)
{
    if (!edit || edit->updateFields().isEmpty() || !model.isXml())
        return model;
    QHash<QString, QString> values;
    for (const QString& piece : edit->updateFields().split(UPDATE_FIELDS_SEPARATOR)) {
        // Cuts at the first equals sign: "A=b=c" gives the name A and the value "b=c". Both "A"
        // and "A=" give an empty value, which is dropped so that the model keeps its own. If a
        // name is repeated, its last non-empty value wins.
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? piece : piece.left(equals);
        const QString value = equals < 0 ? QString() : piece.mid(equals + 1);
        if (!value.isEmpty())
            values.insert(name, value);
    }
    const QList<pugi::xml_node> fields = XMLUtils::descendants(model.root(), "VALEUR_INFO");
    for (const pugi::xml_node& field : fields) {
        const QString name = SearchResultModel::textContent(field.child("NAME"));
        const auto value = values.constFind(name);
        if (value == values.constEnd())
            continue;
        pugi::xml_node val = field.child("COL_VALEUR").child("VAL");
        if (!val)
            continue;
        // A filter takes its chosen value in CUR_VAL. Writing to VAL itself would wipe its other
        // children, because setElementText empties the node first.
        if (std::strcmp(val.attribute("type").value(), "filter") == 0) {
            pugi::xml_node current = val.child("CUR_VAL");
            if (!current)
                current = val.append_child("CUR_VAL");
            setElementText(current, *value);
        } else {
            setElementText(val, *value);
        }
    }
    return model;
}

// Tests only that a queue exists, not that it can be used; storeOfflinePostData checks that. The
// user is told here, so a caller just has to stop on false.
bool FicheInfoManager::canStoreOffline() const
{
    if (pendingEdits())
        return true;
    DebugLogger::error(QStringLiteral("Aucune file des modifications en attente: modification hors-ligne non enregistrée"),
                       this, QStringLiteral("canStoreOffline"));
    VyAlert::error(OFFLINE_NOT_SAVED_MESSAGE);
    return false;
}

// Returns false when there is no usable queue, and then the callback is not called. True means
// only that the work was accepted; the outcome comes through the callback, possibly after this
// method has returned.
bool FicheInfoManager::storeOfflinePostData(const QString& infoName, const QString& hash, const QString& alphaJ,
                                            const QString& updateFields, std::function<void(bool ok)> written,
                                            const QString& ident)
{
    ModifGeomEditionPersistor* edits = pendingEdits();
    if (!edits || edits->isUnavailable())
        return false;
    // Such a hash names an addition that may already wait in the queue, so its edit is looked up
    // and updated instead of a second one being made. A null hash, or one with the prefix part,
    // goes on to the new edit below.
    if (!hash.isNull() && !hash.contains(GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB_PART)) {
        // The lookup may answer after either object has been deleted; these pointers then turn
        // null instead of dangling.
        QPointer<FicheInfoManager> self(this);
        QPointer<ModifGeomEditionPersistor> queue(edits);
        const auto write = [self, queue, hash, alphaJ, updateFields, infoName, written](const ModifGeomEditionPtr& found) {
            if (!queue) {
                written(false);
                return;
            }
            ModifGeomEditionPtr edit = found;
            if (!edit) {
                // The values still need an edit to travel in.
                DebugLogger::warn(QStringLiteral("Aucune modification en attente pour l'ajout ") + hash
                                      + QStringLiteral(": une nouvelle est créée avec les valeurs de la fiche"),
                                  self.data(), QStringLiteral("storeOfflinePostData"));
                edit = std::make_shared<ModifGeomEdition>();
                edit->setAdditionHash(hash);
                edit->setDate(QDateTime::currentDateTime());
            }
            edit->setAlphaJ(alphaJ);
            edit->setUpdateFields(updateFields);
            edit->setInfoName(infoName);
            queue->addMGE({edit});
            // Asked after addMGE, so that the notice covers the edit just given.
            queue->whenWritten(written);
        };
        // A read before the queue has opened finds nothing: it would split the addition in two.
        whenReady(edits, [queue, hash, write] {
            if (queue)
                queue->loadMGEByHash(hash, write);
        });
        return true;
    }
    QString objectId = alphaJ;
    // Takes the empty-model marker out of the id; an id made of the marker alone becomes empty.
    objectId.remove(MODEL_EMPTY_ADD);
    auto edit = std::make_shared<ModifGeomEdition>();
    edit->setAlphaJ(objectId);
    edit->setUpdateFields(updateFields);
    // Hashes without the prefix part have returned above, so at this point the test holds just for
    // a null hash.
    if (hash.isNull() || !hash.contains(GeocodingManagerBase::ID_ADDITION_PREFIX_MULTIMEDIA_DB_PART))
        edit->setDeleted(ident);
    edit->setInfoName(infoName);
    edit->setDate(QDateTime::currentDateTime());
    edits->addMGE({edit});
    QList<QueuedPersistor*> stores{edits};
    if (m_infoSheetPersistorManager) {
        // The follow-up waits for the commits below, not for the store's own reload notice.
        m_infoSheetPersistorManager->storeOfflineData(infoName, objectId, updateFields);
        for (InfoSheetAsyncPersistor* copy : m_infoSheetPersistorManager->queuedPersistors())
            stores << copy;
    }
    // Written once every store has committed what it was given; failed as soon as one fails.
    struct Join {
        int left = 0;
        bool ok = true;
        std::function<void(bool)> done;
    };
    // Shared by the callbacks, so it lives until the last store has answered.
    auto join = std::make_shared<Join>();
    // The full count is set before any callback is registered. Counting inside the loop could
    // reach zero too early if a store answered at once.
    join->left = int(stores.size());
    join->done = std::move(written);
    for (QueuedPersistor* store : std::as_const(stores))
        store->whenWritten([join](bool ok) {
            // One failure makes the final result false, but it is reported only after the last
            // answer. With three stores answering true, false, true, left goes 2, 1, 0 and
            // done(false) runs once.
            join->ok = join->ok && ok;
            if (--join->left == 0)
                join->done(join->ok);
        });
    return true;
}
