/*
 * Sends each read, write or deletion of a search's points to the one store of that search,
 * registered in m_registry under its formatted name. All of them pass through findOrCreate, so a
 * first request of whatever kind makes the store. A store just made is not read at once: getPOI
 * leaves it the request as its startup read, and whenReady keeps the action for its first start,
 * while putPOI hands over the rows straight away.
 */
#include "storage/stores/POIPersistorMaster.h"

#include "protocol/log/DebugLogger.h"

POIPersistorMaster::POIPersistorMaster(QObject* parent) : QObject(parent) {}

std::pair<POIPersistor*, bool> POIPersistorMaster::findOrCreate(const QString& searchName,
                                                                 QueuedPersistor::InitHandler initHandler)
{
    const QString key = POIPersistor::formatSearchName(searchName);
    // A store deleted elsewhere leaves a null QPointer in the registry, which reads like a missing
    // key, so a new store takes its place under the same key.
    if (POIPersistor* store = m_registry.value(key))
        return {store, false};
    auto* store = new POIPersistor(key, searchName, std::move(initHandler), this);
    store->followSearchName();
    m_registry.insert(key, store);
    return {store, true};
}

void POIPersistorMaster::putPOI(const QString& searchName, const QList<SearchResultModelPtr>& results)
{
    const auto [store, made] = findOrCreate(searchName, [](QueuedPersistor* p) {
        DebugLogger::info(QStringLiteral("Persistor créé"), p, "putPOI");
    });
    Q_UNUSED(made);
    store->setPOIItems(results);
}

void POIPersistorMaster::getPOI(const QString& searchName, const MapExtent& extent,
                                const QStringList& alreadyRequested, POIHandler handler)
{
    const auto [store, made] = findOrCreate(searchName);
    if (made) {
        store->setStartupRequest(extent, alreadyRequested, std::move(handler));
        return;
    }
    // The store's handler receives only the results; the lambda adds the search name and the
    // extent that the caller's handler expects.
    store->getPOIItems(extent, alreadyRequested, [searchName, extent, handler](const std::shared_ptr<SearchResults>& r) {
        if (handler)
            handler(searchName, extent, r);
    });
}

void POIPersistorMaster::whenReady(const QString& searchName, std::function<void(POIPersistor*)> action)
{
    const auto [store, made] = findOrCreate(searchName);
    // A store made by a write may still be opening: its reads wait for it.
    if (!made && store->answersReads()) {
        action(store);
        return;
    }
    QPointer<POIPersistor> guarded(store);
    store->onFirstStart([guarded, action] { action(guarded); });
}

void POIPersistorMaster::getDistinct(const QString& column, const QString& searchName,
                                     POIPersistor::DistinctHandler handler, const QVariantMap& context)
{
    whenReady(searchName, [column, handler, context](POIPersistor* store) {
        store->getDistinct(column, handler, context);
    });
}

void POIPersistorMaster::getSuggestions(const QString& searchName, const QString& text,
                                        POIPersistor::RowsHandler handler)
{
    whenReady(searchName, [text, handler](POIPersistor* store) { store->getSuggestions(text, handler); });
}

void POIPersistorMaster::deletePoi(const SearchResultModel& result, POIPersistor::DoneHandler handler)
{
    // The id is copied because the deletion may run after the caller's result is gone.
    const QString id = result.champGeo();
    whenReady(result.nameRech(), [id, handler](POIPersistor* store) { store->deleteById(id, handler); });
}

void POIPersistorMaster::addPersistor(const QString& key, POIPersistor* store)
{
    if (!store)
        return;
    // A store that already has a parent stays owned by it; only an orphan is adopted, and then
    // deleted with the master.
    if (!store->parent())
        store->setParent(this);
    m_registry.insert(key, store);
}
