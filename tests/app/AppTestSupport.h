#pragma once

#include "protocol/DebugLogger.h"
#include "protocol/IXmlLoaderPersistor.h"

#include <QHash>
#include <QTimer>

#include <algorithm>

// The file store as the loaders see it, kept in memory; `offline` makes the
// loaders read from it instead of the network.
struct MemoryFileStore : IXmlLoaderPersistor {
    QHash<QString, QString> files;
    bool offline = false;

    bool useMe() override { return offline; }
    void getFile(const QString& url, FileHandler handler) override
    {
        const auto it = files.constFind(url);
        const QString key = it == files.constEnd() ? QString() : url;
        const QString data = it == files.constEnd() ? QString() : *it;
        QTimer::singleShot(0, [handler, key, data] { handler(key, data); });
    }
    void putFile(const QString& url, const QString& data) override { files.insert(url, data); }
};

// How many cached log lines hold the text.
inline int loggedCount(const QString& text)
{
    const auto& log = DebugLogger::cacheLog();
    return int(std::count_if(log.begin(), log.end(),
                             [&text](const DebugMessage& m) { return m.message().contains(text); }));
}
