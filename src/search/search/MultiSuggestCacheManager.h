#pragma once

#include "map/search/MultiSuggestResult.h"
#include "protocol/events/ManagerBase.h"

#include <QHash>
#include <QList>
#include <QString>

// The suggestion blocks of the run, per search and typed text. Nothing is
// ever removed: a search and text answered once is never asked again.
class MultiSuggestCacheManager : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString CACHE_SEPARATOR = QStringLiteral("__@@__");

    using Block = QList<MultiSuggestResult>;

    using ManagerBase::ManagerBase;

    // The text is taken as typed: case kept, nothing trimmed.
    static QString getCacheId(const QString& searchName, const QString& text);

    QHash<QString, Block>& cache() { return m_cache; }
    const QHash<QString, Block>& cache() const { return m_cache; }

private:
    QHash<QString, Block> m_cache;
};
