#pragma once

#include "storage/stores/PersistorEvent.h"
#include "storage/stores/QueuedPersistor.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

// The stores of a geometry store manager, one per table name, made on first
// use. An operation asked of a store waits until the store's first
// initialisation has ended, or until the store is known unable to use its
// file, then runs on it; later operations run at once.
template <class T>
class PersistorRegistry {
public:
    using Operation = std::function<void(T& store)>;
    using Factory = std::function<std::unique_ptr<T>(const QString& name, QueuedPersistor::InitHandler initHandler)>;

    PersistorRegistry() = default;
    PersistorRegistry(const PersistorRegistry&) = delete;
    PersistorRegistry& operator=(const PersistorRegistry&) = delete;

    T* find(const QString& name) const
    {
        const auto it = m_entries.find(name);
        return it == m_entries.end() ? nullptr : it->second.store.get();
    }

    // Makes the store with `make` when there is none; `made` then hears of it.
    void withStore(const QString& name, const Factory& make, Operation operation,
                   const std::function<void(T& store)>& made = {})
    {
        auto it = m_entries.find(name);
        if (it == m_entries.end()) {
            it = m_entries.emplace(name, Entry()).first;
            it->second.pending << std::move(operation);
            // Called at the end of every initialisation; the waiting operations run once.
            it->second.store = make(name, [this, name](QueuedPersistor* persistor) { onInit(name, persistor); });
            if (T* store = it->second.store.get()) {
                // A store that cannot use its file runs them all the same: each answers as failed.
                store->addEventListener(PersistorEvent::PERSISTOR_FAILED, store,
                                        [this, name, store](Event&) { onInit(name, store); });
                if (made)
                    made(*store);
            }
            return;
        }
        Entry& entry = it->second;
        if (!entry.initialised) {
            entry.pending << std::move(operation);
            return;
        }
        if (entry.store && operation)
            operation(*entry.store);
    }

    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        std::unique_ptr<T> store;
        QList<Operation> pending;
        bool initialised = false;
    };

    void onInit(const QString& name, QueuedPersistor* persistor)
    {
        auto it = m_entries.find(name);
        if (it == m_entries.end() || !persistor)
            return;
        it->second.initialised = true;
        const QList<Operation> pending = std::exchange(it->second.pending, {});
        // The store the queued store hands over, not a look-up in the map.
        T& store = static_cast<T&>(*persistor);
        for (const Operation& operation : pending)
            if (operation)
                operation(store);
    }

    std::map<QString, Entry> m_entries;
};
