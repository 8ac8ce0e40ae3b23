/*
 * Routes sheets between callers and per-layer stores, which are made on first use and kept in
 * hashes by layer name, consultation and edition apart. New sheets are written through the queued
 * stores and read through the synchronous ones. An offline edit reads a copy, changes its value
 * nodes in place and queues the whole sheet again; a later call marks the copies in the offline
 * folder as sent. The pugi nodes are handles into the document held by the XmlAnswer, so changing
 * a node changes the sheet that is stored afterwards.
 */
#include "storage/stores/InfoSheetPersistorManager.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/model/SearchResultModel.h"
#include "protocol/util/StringUtils.h"
#include "protocol/util/XMLUtils.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/InfoSheetAsyncPersistor.h"
#include "storage/stores/InfoSheetEditionAsyncPersistor.h"
#include "storage/stores/InfoSheetEditionPersistor.h"
#include "storage/stores/InfoSheetSyncPersistor.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/PersistorEvent.h"

#include <QDateTime>
#include <QSet>

#include <cstring>

namespace {
const char* const FILTER = "filter";

QString textOf(const pugi::xml_node& node)
{
    return SearchResultModel::textContent(node);
}

QString attribute(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

void setAttribute(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    // A missing attribute gives a null handle, on which set_value has no effect, so it must be
    // appended first.
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

void setText(pugi::xml_node node, const QString& value)
{
    // Elements go as well as text, so handles to nodes below this one are dead afterwards.
    while (node.first_child())
        XMLUtils::removeNode(node.first_child());
    node.append_child(pugi::node_pcdata).set_value(value.toUtf8().constData());
}

// The first VALEUR_INFO anywhere in the sheet whose NAME is the field's.
pugi::xml_node findField(const pugi::xml_node& root, const QString& name)
{
    // Names are compared as UTF-8 bytes, so case and surrounding spaces count.
    const QByteArray wanted = name.toUtf8();
    return root.find_node([&wanted](const pugi::xml_node& node) {
        return std::strcmp(node.name(), "VALEUR_INFO") == 0
               && QByteArray(node.child("NAME").child_value()) == wanted;
    });
}

// Every VAL below the node, in document order, at any depth.
QList<pugi::xml_node> valueElements(const pugi::xml_node& node)
{
    return XMLUtils::descendants(node, "VAL");
}
}

InfoSheetPersistorManager::InfoSheetPersistorManager(QObject* parent) : QObject(parent) {}

InfoSheetPersistorManager::~InfoSheetPersistorManager() = default;

QString InfoSheetPersistorManager::layerKey(const QString& infoName)
{
    return infoName;
}

InfoSheetAsyncPersistor* InfoSheetPersistorManager::asyncStore(const QString& key, bool isEdition)
{
    auto& stores = isEdition ? m_asyncEditionStores : m_asyncStores;
    // The hash holds QPointers: a store deleted elsewhere reads as null here and is made anew. The
    // manager is the parent of the stores it makes.
    if (InfoSheetAsyncPersistor* store = stores.value(key))
        return store;
    InfoSheetAsyncPersistor* store = isEdition ? new InfoSheetEditionAsyncPersistor(key, {}, this)
                                               : new InfoSheetAsyncPersistor(key, {}, this);
    stores.insert(key, store);
    return store;
}

InfoSheetSyncPersistor* InfoSheetPersistorManager::syncStore(const QString& infoName, bool isEdition)
{
    auto& stores = isEdition ? m_syncEditionStores : m_syncStores;
    if (InfoSheetSyncPersistor* store = stores.value(infoName))
        return store;
    // The null folder makes the store follow the work mode's folder.
    InfoSheetSyncPersistor* store = isEdition ? new InfoSheetEditionPersistor(infoName, {}, {}, this)
                                              : new InfoSheetSyncPersistor(infoName, {}, {}, this);
    stores.insert(infoName, store);
    return store;
}

// Kept apart from syncStore because a store receives its folder at construction: one that follows
// the work mode cannot also stay on the offline folder.
InfoSheetSyncPersistor* InfoSheetPersistorManager::offlineStore(const QString& infoName, bool isEdition)
{
    auto& stores = isEdition ? m_offlineEditionStores : m_offlineStores;
    if (InfoSheetSyncPersistor* store = stores.value(infoName))
        return store;
    InfoSheetSyncPersistor* store
        = isEdition ? new InfoSheetEditionPersistor(infoName, {}, ConnectionPool::OFFLINE, this)
                    : new InfoSheetSyncPersistor(infoName, {}, ConnectionPool::OFFLINE, this);
    stores.insert(infoName, store);
    return store;
}

void InfoSheetPersistorManager::putInfoSheet(const XmlAnswer& sheet, bool isEdition, const QString&)
{
    if (!sheet.isXml())
        return;
    const pugi::xml_node root = sheet.root();
    // The sheet itself says where it belongs: COUCHE/NAME chooses the store and INFO/ALPHAJ is the
    // row's key. Without either there is nowhere to put it, so it is logged and dropped.
    const QString layer = QString::fromUtf8(root.child("COUCHE").child("NAME").child_value());
    const QString alphaj = QString::fromUtf8(root.child("INFO").child("ALPHAJ").child_value());
    if (layer.isEmpty() || alphaj.isEmpty()) {
        DebugLogger::error(QStringLiteral("Fiche sans couche ou sans identifiant, non enregistrée"), this,
                           "putInfoSheet");
        return;
    }
    // The write is queued, so the sheet may not be in the file yet when this returns.
    asyncStore(layerKey(layer), isEdition)->addISMs({InfoSheetModel{alphaj, sheet, QDateTime::currentDateTime()}});
}

XmlAnswer InfoSheetPersistorManager::getInfoSheet(const QString& infoName, const QString& alphaJ, bool isEdition)
{
    return syncStore(infoName, isEdition)->getInfoSheet(alphaJ);
}

XmlAnswer InfoSheetPersistorManager::getOfflineInfoSheet(const QString& infoName, const QString& alphaJ,
                                                        bool isEdition)
{
    return offlineStore(infoName, isEdition)->getInfoSheet(alphaJ);
}

void InfoSheetPersistorManager::addSelectionInfoSheetPersistor(const QString& tableName, InfoSheetSyncPersistor* store)
{
    if (store)
        m_selectionStores[tableName].append(store);
}

XmlAnswer InfoSheetPersistorManager::getSelectionInfoSheet(const QString& infoName, const QString& alphaJ, bool)
{
    // The lookup uses the escaped layer name, while registration keeps tableName as given, so
    // stores must be registered under the escaped form to be found.
    const auto it = m_selectionStores.constFind(StringUtils::escapeSQL(infoName));
    if (it == m_selectionStores.constEnd())
        return {};
    for (const QPointer<InfoSheetSyncPersistor>& store : *it) {
        // The list does not own its stores; one that has been deleted since leaves a null pointer
        // behind.
        if (!store)
            continue;
        const XmlAnswer sheet = store->getInfoSheet(alphaJ);
        if (sheet.isXml())
            return sheet;
    }
    return {};
}

QList<PersistorBase*> InfoSheetPersistorManager::getPersistors() const
{
    QList<PersistorBase*> stores;
    for (const auto& store : m_asyncStores)
        if (store)
            stores << store.data();
    for (const auto& store : m_syncStores)
        if (store)
            stores << store.data();
    return stores;
}

QList<InfoSheetAsyncPersistor*> InfoSheetPersistorManager::queuedPersistors() const
{
    QList<InfoSheetAsyncPersistor*> stores;
    for (const auto* map : {&m_asyncStores, &m_asyncEditionStores})
        for (const auto& store : *map)
            if (store)
                stores << store.data();
    return stores;
}

bool InfoSheetPersistorManager::storeOfflineData(const QString& infoName, const QString& alphaJ,
                                                 const QString& updateFields, std::function<void()> callback,
                                                 bool setFlagToSync)
{
    DebugLogger::info(OFFLINE_LOG, this, "storeOfflineData");
    // Each copy is edited on its own, so a missing edition copy does not stop the consultation
    // one. Only the consultation result is returned, and only that pass receives the callback.
    const bool changed = applyOfflineEdit(infoName, alphaJ, updateFields, callback, setFlagToSync, false);
    applyOfflineEdit(infoName, alphaJ, updateFields, {}, setFlagToSync, true);
    return changed;
}

bool InfoSheetPersistorManager::applyOfflineEdit(const QString& infoName, const QString& alphaJ,
                                                 const QString& updateFields, const std::function<void()>& callback,
                                                 bool setFlagToSync, bool isEdition)
{
    const XmlAnswer sheet = getInfoSheet(infoName, alphaJ, isEdition);
    if (!sheet.isXml())
        return false;
    const pugi::xml_node root = sheet.root();
    bool changed = false;
    // Each item is cut at its first equals sign, so a value may contain others. "A=1=2__@@__B"
    // sets A to "1=2" and B, which has no equals sign, to an empty text.
    for (const QString& item : updateFields.split(UPDATE_FIELDS_SEPARATOR)) {
        const int equals = item.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? item : item.left(equals);
        const QString value = equals < 0 ? QString("") : item.mid(equals + 1);
        const pugi::xml_node field = findField(root, name);
        // An unknown field is skipped and the remaining items are still applied.
        if (!field)
            continue;
        const pugi::xml_node colValeur = field.child("COL_VALEUR");
        const QList<pugi::xml_node> values = valueElements(colValeur);
        if (values.isEmpty())
            continue;
        const pugi::xml_node first = values.first();
        QString current;
        // The first VAL stands for the whole field when deciding whether anything changes. A
        // filter keeps its value in CUR_VAL; another type has it in the value attribute or, when
        // that is empty, in its text.
        if (attribute(first, "type") == QLatin1String(FILTER))
            current = textOf(first.child("CUR_VAL"));
        else {
            current = attribute(first, "value");
            if (current.isEmpty())
                current = textOf(first);
        }
        // An unchanged field is left alone: it gets no offline flag and does not count as a
        // change.
        if (current == value)
            continue;
        bool firstDirect = true;
        QList<pugi::xml_node> dropped;
        // Values inside a rewritten one go with its old content.
        QSet<const void*> removed;
        // The inner VALs are recorded before setText destroys them, because the list being walked
        // still holds handles to them.
        const auto rewrite = [&removed, &value](pugi::xml_node node) {
            for (const pugi::xml_node& inner : valueElements(node))
                removed.insert(inner.internal_object());
            setText(node, value);
        };
        for (pugi::xml_node val : values) {
            // Only the handle's address is read here, which stays possible for a removed node.
            // Reading its attributes or parent would touch released memory.
            if (removed.contains(val.internal_object()))
                continue;
            if (attribute(val, "type") == QLatin1String(FILTER)) {
                // A filter is changed through CUR_VAL alone; its other children stay.
                pugi::xml_node cur = val.child("CUR_VAL");
                if (!cur)
                    cur = val.append_child("CUR_VAL");
                rewrite(cur);
            } else if (val.parent() == colValeur) {
                // The first value element takes the value; the others go.
                if (!firstDirect) {
                    // With plain values a, b and c and the new value d, a becomes d, and b and c
                    // end up here.
                    dropped << val;
                    continue;
                }
                firstDirect = false;
                rewrite(val);
            }
            // A plain VAL nested deeper also gets here: its text stays and only its attributes
            // change.
            setAttribute(val, "value", value);
            if (setFlagToSync)
                setAttribute(val, "offline", QStringLiteral("true"));
        }
        // Removal waits for the end of the loop, since the list may still hold VALs nested in a
        // dropped one, and the loop reads and marks them.
        for (const pugi::xml_node& val : std::as_const(dropped))
            XMLUtils::removeNode(val);
        changed = true;
    }
    // The callback is in place before the sheet is queued below, so the commit that follows cannot
    // miss it.
    if (changed && !isEdition && callback) {
        m_reloadCallback = callback;
        listenForReload(infoName);
    }
    // Stored again in every case: its date is renewed.
    putInfoSheet(sheet, isEdition);
    return changed;
}

void InfoSheetPersistorManager::listenForReload(const QString& infoName)
{
    // Without this check each further edit of the layer would add another listener to the same
    // store.
    if (m_listened.contains(infoName))
        return;
    m_listened.insert(infoName);
    QPointer<InfoSheetPersistorManager> self(this);
    asyncStore(layerKey(infoName), false)->addEventListener(PersistorEvent::ON_UPDATE, this, [self](Event&) {
        if (!self)
            return;
        // The slot is emptied before the call, so the callback runs once, and a callback that
        // starts another offline edit can set a new one without losing it.
        if (std::function<void()> callback = std::exchange(self->m_reloadCallback, {}))
            callback();
    });
}

void InfoSheetPersistorManager::setInfoSheetSync(const ModifGeomEdition& edit)
{
    setInfoSheetSync(edit.infoName(), edit.alphaJ());
}

void InfoSheetPersistorManager::setInfoSheetSync(const QString& infoName, const QString& alphaJ)
{
    if (infoName.isEmpty())
        return;
    // The two copies are marked independently; either may be absent.
    markSent(infoName, alphaJ, false);
    markSent(infoName, alphaJ, true);
}

void InfoSheetPersistorManager::markSent(const QString& infoName, const QString& alphaJ, bool isEdition)
{
    // The copies edited offline lie in the "offline" folder; they are read
    // there whatever the work mode, which stays as it is.
    InfoSheetSyncPersistor* store = offlineStore(infoName, isEdition);
    const XmlAnswer sheet = store->getInfoSheet(alphaJ);
    if (!sheet.isXml())
        return;
    // Every VAL of the sheet is marked, not only those edited, so a value that never had the
    // attribute gets "false" too.
    const QList<pugi::xml_node> values = valueElements(sheet.root());
    // A sheet without values is not written back, so its date stays as it was.
    if (values.isEmpty())
        return;
    for (const pugi::xml_node& val : values)
        setAttribute(val, "offline", QStringLiteral("false"));
    // In the other work modes the queued stores follow a different folder, so the sheet goes back
    // at once through the store fixed on the offline one.
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE)
        // The queued store is on that same file: it writes the sheet back.
        putInfoSheet(sheet, isEdition);
    else
        store->rewriteInfoSheet(alphaJ, sheet);
}
