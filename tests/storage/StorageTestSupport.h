#pragma once

// Shared fixture of the storage tests: a temporary documents folder and
// removable-storage root, shortened intervals, captured log lines, and a small
// store of the tests' own items.

#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/sql/PersistorManager.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

struct Item {
    QString key;
    QString label;
    int count = 0;
};
// Lets an Item travel inside a QVariant, the only form in which the queue accepts objects.
Q_DECLARE_METATYPE(Item)

struct ItemRead {
    QString key;
    // Receives the row pointer exactly as onSelection got it, so it has to cope with null.
    std::function<void(const QVariantMap* row)> handler;
};
Q_DECLARE_METATYPE(ItemRead)

// A queued store of items in table "items" (key TEXT key, label, count).
class ItemPersistor : public QueuedPersistor {
public:
    explicit ItemPersistor(const QString& dbName, InitHandler handler = {}, bool userData = false,
                           QString table = QStringLiteral("items"))
        : QueuedPersistor(dbName, std::move(handler)), m_table(std::move(table))
    {
        // The flag is set in the body because the base constructor is given only the name and the
        // handler.
        setHoldsUserData(userData);
    }

    void save(const Item& item) { processObject(QVariant::fromValue(item)); }
    void read(const QString& key, std::function<void(const QVariantMap*)> handler)
    {
        addToQueueSelect(QVariant::fromValue(ItemRead{key, std::move(handler)}));
    }
    void removeKey(const QString& key) { remove(key); }
    // Goes straight to the insert queue, whereas save() leaves the choice of what to do with the
    // item to processObject().
    void insertDirect(const Item& item) { addToQueueInsert(QVariant::fromValue(item)); }
    bool known(const QString& key) const { return isKeyKnown(key); }
    void check(bool force = false) { checkQueues(force); }

    // Rows handed to onSelection without a request.
    int orphanRows = 0;

protected:
    std::unique_ptr<TableStructure> createTableStruct() override
    {
        auto s = std::make_unique<TableStructure>(m_table);
        s->addField(QStringLiteral("key"), TableStructure::FIELD_TEXT, false, true);
        s->addField(QStringLiteral("label"), TableStructure::FIELD_TEXT);
        s->addField(QStringLiteral("count"), TableStructure::FIELD_INTEGER);
        return s;
    }
    // An item and a read of that item give the same key, so the base class can relate the two.
    // Other types are left to the base implementation.
    QString getObjectKey(const QVariant& object) override
    {
        // The exact type is compared too, because being convertible to Item is a weaker condition
        // than being one.
        if (object.canConvert<Item>() && object.metaType() == QMetaType::fromType<Item>())
            return object.value<Item>().key;
        if (object.metaType() == QMetaType::fromType<ItemRead>())
            return object.value<ItemRead>().key;
        return QueuedPersistor::getObjectKey(object);
    }
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override
    {
        const Item item = object.value<Item>();
        // The names must match the fields declared in createTableStruct().
        return QVariantMap{{QStringLiteral("key"), item.key},
                           {QStringLiteral("label"), item.label},
                           {QStringLiteral("count"), item.count}};
    }
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override
    {
        // The key goes into the condition and not into the values. For an item "a" with label "x"
        // and count 3, label and count are set to "x" and 3 where key equals "a".
        const Item item = object.value<Item>();
        auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
        compare->setLeft(std::make_shared<FieldExpression>(QStringLiteral("key")));
        compare->setRight(std::make_shared<LiteralExpression>(item.key));
        return std::make_pair(QVariantMap{{QStringLiteral("label"), item.label}, {QStringLiteral("count"), item.count}},
                              PredicatePrinter(compare));
    }
    void onSelection(const QVariant& request, const QVariantMap* row) override
    {
        // Has to come before the conversion: an invalid request would turn into an empty ItemRead
        // without a handler, and the row would vanish uncounted.
        if (!request.isValid()) {
            ++orphanRows;
            return;
        }
        const ItemRead read = request.value<ItemRead>();
        if (read.handler)
            read.handler(row);
    }

private:
    QString m_table;
};

class StorageFixture {
public:
    void setUp()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        docs = m_dir->path() + QStringLiteral("/docs");
        removable = m_dir->path() + QStringLiteral("/storage");
        // Only the documents folder is created here; the removable root is just a path at this
        // point.
        QDir().mkpath(docs);
        ConnectionPool::getInstance()->reset();
        StatementPool::getInstance()->reset();
        PersistorManager::reset();
        PersistorBase::resetSharedValues();
        // The reset precedes the setters below, as it would otherwise undo them.
        StorageEnvironment::reset();
        StorageEnvironment::setDocumentsRoot(docs);
        StorageEnvironment::setRemovableStorageRoot(removable);
        // The handlers capture this fixture, so it must live as long as they can be called. One
        // busy period shows up as "on" followed by "off" in busy.
        StorageEnvironment::setAlertHandler([this](const QString& text) { alerts << text; });
        StorageEnvironment::setBusyHandlers([this] { busy << QStringLiteral("on"); },
                                            [this] { busy << QStringLiteral("off"); });
        QueuedPersistor::setIntervals(30, 200, 10);
        ConnectionPool::setAttachFlagDelay(20);
        DebugLogger::reset();
        // A high limit, so that a long test does not push out the lines that logged() looks for.
        DebugLogger::setCacheLimit(1000000);
        // Trace output is swallowed by default; a non-empty ORVIK_TEST_LOG in the environment
        // leaves it visible for debugging.
        if (qEnvironmentVariableIsEmpty("ORVIK_TEST_LOG"))
            TraceLogger::setSink([](const QString&) {});
        // Emptied last, so anything the resets above reported does not count towards the test.
        alerts.clear();
        busy.clear();
    }

    void tearDown()
    {
        ConnectionPool::getInstance()->reset();
        StatementPool::getInstance()->reset();
        PersistorManager::reset();
        PersistorBase::resetSharedValues();
        QueuedPersistor::resetIntervals();
        StorageEnvironment::reset();
        TraceLogger::setSink({});
        DebugLogger::reset();
        // Deletes the folder with all its files, so it comes after the pools have been reset and
        // no longer work with them.
        m_dir.reset();
    }

    // Log lines (messages) containing `text`, optionally of one level.
    static QStringList logged(const QString& text, int type = -1)
    {
        QStringList out;
        for (const DebugMessage& m : DebugLogger::cacheLog())
            if (m.message().contains(text) && (type < 0 || m.type() == type))
                out << m.message();
        return out;
    }
    static int loggedCount(const QString& text, int type = -1) { return int(logged(text, type).size()); }

    // Reads a file with a connection of the test's own. The stores'
    // connections run on threads of their own, and a commit shows in the file
    // just before its answer reaches the store: the answers of what ran while
    // the file was read are handed over before the rows are returned.
    static QList<QVariantList> query(const QString& path, const QString& sql)
    {
        QList<QVariantList> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test_reader"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql))
                    while (q.next()) {
                        QVariantList row;
                        for (int i = 0; i < q.record().count(); ++i)
                            row << q.value(i);
                        rows << row;
                    }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test_reader"));
        for (const ConnectionPtr& c : ConnectionPool::getInstance()->sqlAsyncConnections())
            if (c && c->pendingOperations() > 0 && c->waitForQueuedOperations(2000))
                QCoreApplication::sendPostedEvents(c.get(), QEvent::MetaCall);
        return rows;
    }
    static bool exec(const QString& path, const QStringList& statements)
    {
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test_writer"));
            db.setDatabaseName(path);
            ok = db.open();
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                ok = ok && q.exec(sql);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test_writer"));
        return ok;
    }

    // Overwrites with garbage every page of a database file (page 1, the
    // schema, always left whole) for which `which` holds; the number
    // overwritten, -1 when the file cannot be read. The file then opens and
    // lists its tables; only statements that reach such a page see the damage.
    using PageTest = std::function<bool(int pageNumber, const QByteArray& page)>;
    static int damagePages(const QString& path, const PageTest& which)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return -1;
        // An SQLite file starts with a 100-byte header; anything shorter cannot be such a
        // database.
        const QByteArray header = file.read(100);
        if (header.size() < 100)
            return -1;
        // The page size is stored big-endian at offset 16: bytes 16 and 0 give 4096. The casts to
        // quint8 keep a byte above 127 from becoming negative. A stored 1 means 65536, which does
        // not fit into two bytes.
        int pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
        if (pageSize == 1)
            pageSize = 65536;
        int damaged = 0;
        // Page n begins at (n - 1) * pageSize. In a file of 12288 bytes with pages of 4096, pages
        // 2 and 3 are visited and number 4 ends the loop, as does an incomplete last page. The
        // 64-bit products avoid overflow in large files.
        for (int number = 2; qint64(number) * pageSize <= file.size(); ++number) {
            const qint64 at = qint64(number - 1) * pageSize;
            if (!file.seek(at))
                return -1;
            const QByteArray page = file.read(pageSize);
            if (!which(number, page))
                continue;
            // Reading has moved the position past the page, so it is set back before the page is
            // overwritten at its full size, which keeps the file's length.
            if (!file.seek(at) || file.write(QByteArray(pageSize, '\x5a')) != pageSize)
                return -1;
            ++damaged;
        }
        return damaged;
    }
    // The pages holding `marker` anywhere.
    static PageTest pagesHolding(const QByteArray& marker)
    {
        // The marker is captured by value, so the test stays valid after the argument is gone. A
        // marker split across two pages is not found.
        return [marker](int, const QByteArray& page) { return page.contains(marker); };
    }

    // Runs the event loop until `done` holds, at most `ms`. The answers come
    // from the connections' threads: it sleeps until the next event instead
    // of for a fixed slice, so a chain of answers is not slowed by the wait.
    static bool waitUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QTimer guard;
            guard.start(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    }
    // Waits until the store is ready.
    static bool waitReady(QueuedPersistor& p, int ms = 3000)
    {
        return waitUntil([&p] { return p.keysLoaded(); }, ms);
    }
    // Waits until nothing is queued or running.
    static bool waitIdle(QueuedPersistor& p, int ms = 5000)
    {
        return waitUntil(
            [&p] {
                return !(p.queuedInsertCount() || p.queuedUpdateCount() || p.batchRunning() || p.queuedSelectCount());
            },
            ms);
    }

    QString docs;
    QString removable;
    QStringList alerts;
    QStringList busy;

private:
    // Owns the temporary folder that holds docs and removable; replacing or resetting it deletes
    // both.
    std::unique_ptr<QTemporaryDir> m_dir;
};
