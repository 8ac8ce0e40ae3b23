#pragma once

#include "offline/IOfflineMultimedia.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QTimer>

// The multimedia store as the plugins would install it: entries answered on
// a later turn (or when the test lets them go), removals recorded.
class FakeOfflineMultimedia : public IOfflineMultimedia {
public:
    struct Entry {
        int key;
        QString mkey;
        QString hash;
    };

    bool store = true;
    QList<Entry> entries;
    QDateTime date;
    // Loads wait for answerLoads() while held.
    bool holdLoads = false;
    QList<ItemsHandler> heldLoads;
    QList<int> removedKeys;

    bool hasStore() const override { return store; }
    void loadItems(ItemsHandler handler) override
    {
        if (holdLoads) {
            heldLoads << handler;
            return;
        }
        const QList<ModifGeomEditionPtr> answer = items();
        QTimer::singleShot(0, qApp, [handler, answer] { handler(answer); });
    }
    void removeItem(int key, Done done) override
    {
        removedKeys << key;
        entries.removeIf([key](const Entry& entry) { return entry.key == key; });
        QTimer::singleShot(0, qApp, [done] { done(); });
    }
    void upload(const QString&, const QByteArray&, int, int, UploadDone, Done onFailure) override { onFailure(); }
    bool hasDatabasePlugin() const override { return false; }
    bool registerInDatabase(QObject*, const QString&, RequestCallback) override { return false; }

    // Answers the held loads, oldest first, with what the store holds now.
    void answerLoads()
    {
        const QList<ItemsHandler> waiting = std::exchange(heldLoads, {});
        for (const ItemsHandler& handler : waiting)
            handler(items());
    }
    // New objects at every load, as the store reads them.
    QList<ModifGeomEditionPtr> items() const
    {
        QList<ModifGeomEditionPtr> made;
        for (const Entry& entry : entries) {
            auto item = std::make_shared<ModifGeomEdition>();
            item->setKey(entry.key);
            item->setMkey(entry.mkey);
            item->setMultimediaHash(entry.hash);
            item->setDate(date);
            item->setBytes(QByteArray("jpeg"));
            made << item;
        }
        return made;
    }
};
