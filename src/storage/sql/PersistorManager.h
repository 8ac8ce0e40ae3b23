#pragma once

#include "storage/sql/TableStructure.h"

#include <QList>

#include <functional>
#include <optional>

// Brings an existing table up to a store's declared structure by adding the
// declared columns the file lacks (it never removes or changes one). One
// comparison runs at a time; the others wait in order of request.
class PersistorManager {
public:
    static PersistorManager* getInstance();

    using Callback = std::function<void()>;
    // `callback` runs once the comparison has ended, whatever its outcome.
    static void asyncCompareClassWithDB(const TableStructure* structure, Callback callback = {},
                                        bool fromWaitingList = false);

    static bool isIdle();
    // Forgets running and waiting comparisons (tests).
    static void reset();

private:
    PersistorManager() = default;
    static void compareWith(const TableStructure& structure, const QList<TableField>& fileColumns);
    static void addColumns(const TableStructure& structure, QList<TableField> missing);
    static void endCurrent();
    static void next();
};
