#pragma once

#include "storage/stores/POIPersistor.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

// The entry point of the proximity-search and suggestion code to the stored
// points of interest: one store per search, made on first use and kept.
class POIPersistorMaster : public QObject {
    Q_OBJECT
public:
    using POIHandler = std::function<void(const QString& searchName, const MapExtent& extent,
                                          const std::shared_ptr<SearchResults>& results)>;

    explicit POIPersistorMaster(QObject* parent = nullptr);

    // Formatted search name (or the key given to addPersistor) -> store.
    const QHash<QString, QPointer<POIPersistor>>& getPOIList() const { return m_registry; }

    void putPOI(const QString& searchName, const QList<SearchResultModelPtr>& results);
    // A store just made answers once it is first ready.
    void getPOI(const QString& searchName, const MapExtent& extent, const QStringList& alreadyRequested,
                POIHandler handler);
    void getDistinct(const QString& column, const QString& searchName, POIPersistor::DistinctHandler handler,
                     const QVariantMap& context = {});
    void getSuggestions(const QString& searchName, const QString& text, POIPersistor::RowsHandler handler);
    // Deletes the result's point from the store of its search (nameRech).
    void deletePoi(const SearchResultModel& result, POIPersistor::DoneHandler handler = {});
    // Registers a selection's store under the key, unchanged, in place of any other.
    void addPersistor(const QString& key, POIPersistor* store);

private:
    // The registered store, or a new one and whether it was just made.
    std::pair<POIPersistor*, bool> findOrCreate(const QString& searchName, QueuedPersistor::InitHandler initHandler = {});
    // Runs `action` at once on a store that answers reads, else at its first ready event.
    void whenReady(const QString& searchName, std::function<void(POIPersistor*)> action);

    QHash<QString, QPointer<POIPersistor>> m_registry;
};
