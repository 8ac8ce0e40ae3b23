/*
 * Stores images in a table under text keys, either as the encoded bytes received or as raw 32-bit
 * pixels, and rebuilds one or the other for the read handler. Requests travel through the base
 * class queues as Read or Write values wrapped in a QVariant, and come back through onSelection
 * and the methods that give fields and values. The list of known keys is loaded from one special
 * row, checked by count against the table, and read key by key when that fails. Commits that
 * inserted rows queue a fresh write of that row. The encode flag decides the layout in both
 * directions, so a file must be read with the setting it was written with.
 */
#include "storage/stores/FileAsyncPersistor.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/sql/StatementPool.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <cstring>

namespace {
std::shared_ptr<ComparePredicate> keyEquals(const QString& key)
{
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(FileAsyncPersistor::FIELD_KEY));
    compare->setRight(std::make_shared<LiteralExpression>(key));
    return compare;
}

// The pixels in one fixed layout, so that a stored icon comes back unchanged.
QByteArray rawPixels(const QImage& bitmap)
{
    // The conversion fixes 4 bytes per pixel whatever format the caller used; rowBytes and
    // fromRawPixels both count on that size.
    const QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    const int rowBytes = image.width() * FileAsyncPersistor::BYTES_PER_PIXEL;
    QByteArray out;
    out.resize(qsizetype(rowBytes) * image.height());
    // Row y starts at y * rowBytes, so in a 16 pixel wide icon row 2 starts at byte 128. A null
    // image has no rows and gives an empty array, which onSelection later answers as not stored.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.data() + qsizetype(y) * rowBytes, image.constScanLine(y), size_t(rowBytes));
    return out;
}

// Reverse of rawPixels. A null image means the bytes cannot be these pixels, and onSelection then
// hands the bytes over as they are.
QImage fromRawPixels(const QByteArray& bytes, int w, int h)
{
    if (w <= 0 || h <= 0 || bytes.isEmpty())
        return {};
    const qint64 rowBytes = qint64(w) * FileAsyncPersistor::BYTES_PER_PIXEL;
    // A 16 x 16 icon needs 64 * 16 = 1024 bytes: fewer are refused, since the copy below would
    // read past the end, while extra bytes are ignored.
    if (rowBytes * h > bytes.size() || rowBytes > std::numeric_limits<int>::max())
        return {};
    QImage image(w, h, QImage::Format_ARGB32);
    // QImage comes back null when its buffer cannot be allocated, and there would be no line to
    // copy into.
    if (image.isNull())
        return {};
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + qsizetype(y) * rowBytes, size_t(rowBytes));
    return image;
}
}

FileAsyncPersistor::FileAsyncPersistor(const QString& dbName, bool updateIfExist, InitHandler initHandler,
                                       QObject* parent)
    : QueuedPersistor(dbName, std::move(initHandler), parent)
{
    // The parameter hides the member of the same name; without this-> it would be assigned to
    // itself.
    this->updateIfExist = updateIfExist;
    // Tiles and icons are fetched again online.
    setDamagedFilePolicy(DamagedFilePolicy::Rebuild);
    // A tile missing from a stale key list is written over, not a second
    // insert that would roll its whole batch back.
    setInsertReplacesExisting(true);
}

std::unique_ptr<TableStructure> FileAsyncPersistor::createTableStruct()
{
    auto structure = std::make_unique<TableStructure>(TABLE_NAME, _dbName);
    structure->addField(FIELD_KEY, TableStructure::FIELD_TEXT, false, true);
    structure->addField(FIELD_BYTES, TableStructure::FIELD_BLOB);
    structure->addField(FIELD_W, TableStructure::FIELD_INTEGER);
    structure->addField(FIELD_H, TableStructure::FIELD_INTEGER);
    return structure;
}

void FileAsyncPersistor::getExistingKeys()
{
    // The answer may arrive after the store is gone, or after the keys were renewed. The guarded
    // pointer covers the first case, the generation number captured here the second.
    QPointer<FileAsyncPersistor> self(this);
    const quint64 generation = m_keyReadGeneration;
    doSelect({}, PredicatePrinter(keyEquals(KEY_CACHE)), [self, generation](const std::optional<SQLResult>& result) {
        if (self && generation == self->m_keyReadGeneration)
            self->onKeyCacheRow(result);
    });
}

void FileAsyncPersistor::onKeyCacheRow(const std::optional<SQLResult>& result)
{
    if (result && !result->data.isEmpty()) {
        const QString text = QString::fromUtf8(result->data.first().value(FIELD_BYTES).toByteArray());
        // A list without any underscore is taken as unusable: "12,13" sends the loading to the
        // table, while "KEY_CACHE" alone passes.
        if (!text.isEmpty() && text.contains(QLatin1Char('_'))) {
            QSet<QString> listed;
            for (const QString& key : text.split(QLatin1Char(',')))
                if (!key.isEmpty())
                    listed.insert(key);
            // The list's own row is counted with the others but may be absent from its text, as
            // when it was first written. The text "a_1,a_2" thus gives 3 keys, to match 3 rows.
            listed.insert(KEY_CACHE);
            checkKeyCacheRow(listed);
            return;
        }
    }
    readKeysFromTable();
}

void FileAsyncPersistor::checkKeyCacheRow(const QSet<QString>& listed)
{
    // The row is written after the commits it follows: a client stopped in
    // between, or rows written or removed by another, leave it behind the table.
    PredicatePrinter all;
    // The base class's own key query is wrapped in a count, with its parameters passed along, so
    // that the database returns a single number instead of every key.
    const Statement keys = selectStatement({FIELD_KEY}, all);
    if (!keys.ok() || !sqlConnection()) {
        readKeysFromTable();
        return;
    }
    QPointer<FileAsyncPersistor> self(this);
    const quint64 generation = m_keyReadGeneration;
    StatementPool::getInstance()->processStatement(
        sqlConnection(), QStringLiteral("SELECT count(*) AS n FROM (") + keys.sql + QLatin1Char(')'), keys.parameters,
        [self, generation, listed](const std::optional<SQLResult>& result) {
            // A late answer is dropped here as well: adding its keys after a renewal would mix an
            // old list into the new one.
            if (!self || generation != self->m_keyReadGeneration)
                return;
            // A failed count becomes -1, which no set size equals, so it leads to the full read
            // like any mismatch.
            const qint64 stored = result && !result->data.isEmpty()
                                      ? result->data.first().value(QStringLiteral("n")).toLongLong()
                                      : -1;
            // Only the numbers are compared: 3 listed against 4 stored rereads the table, 3
            // against 3 accepts the list.
            if (stored != listed.size()) {
                DebugLogger::warn(QStringLiteral("Liste des clés de ") + self->dbName() + QStringLiteral(" (")
                                      + QString::number(listed.size()) + QStringLiteral(") différente de la table (")
                                      + QString::number(stored) + QStringLiteral("), relue depuis la table"),
                                  self.data(), "getExistingKeys");
                self->readKeysFromTable();
                return;
            }
            // The keys go in first, so that whatever onKeysFinished sets going already finds them.
            self->addKeysInDB(listed);
            self->onKeysFinished();
        });
}

// The class name in the call matters: a plain getExistingKeys() would return to the override above
// and read the list row again, without end.
void FileAsyncPersistor::readKeysFromTable()
{
    // No usable list: every key is read from the table.
    QueuedPersistor::getExistingKeys();
}

void FileAsyncPersistor::onRenewKeys(Event& event)
{
    // Raised before the base call: a key read started within that call must capture the new
    // number, or its own answer would be dropped as outdated.
    ++m_keyReadGeneration;
    QueuedPersistor::onRenewKeys(event);
}

QString FileAsyncPersistor::getObjectKey(const QVariant& object)
{
    // The type is tested before unwrapping because value() on another type would give a default
    // Read, with an empty key, instead of failing.
    if (object.metaType() == QMetaType::fromType<Read>())
        return object.value<Read>().key;
    if (object.metaType() == QMetaType::fromType<Write>())
        return object.value<Write>().key;
    return QueuedPersistor::getObjectKey(object);
}

void FileAsyncPersistor::getFile(const QString& key, ImageHandler handler)
{
    addToQueueSelect(QVariant::fromValue(Read{key, std::move(handler)}));
}

void FileAsyncPersistor::putFile(const QString& key, const QImage& bitmap)
{
    // A pixel store does not stop here: its known keys go on to processObject like new ones.
    if (m_encodeImages && !updateIfExist && hasKey(key))
        return;
    processObject(QVariant::fromValue(Write{key, bitmap, {}, false}));
}

void FileAsyncPersistor::putByteArray(const QString& key, const QByteArray& bytes, const QImage& bitmap)
{
    // In an encoded store the bitmap only supplies the width and height columns; its pixels are
    // not written.
    processObject(QVariant::fromValue(Write{key, bitmap, bytes, false}));
}

void FileAsyncPersistor::onSelection(const QVariant& request, const QVariantMap* row)
{
    if (request.metaType() != QMetaType::fromType<Read>())
        return;
    const Read read = request.value<Read>();
    if (!read.handler)
        return;
    const QByteArray bytes = row ? row->value(FIELD_BYTES).toByteArray() : QByteArray();
    // A row whose bytes are null or empty gets the same answer as no row at all, so a caller
    // cannot tell the two apart.
    if (!row || bytes.isEmpty()) {
        read.handler(QString(), QByteArray(), QImage());
        return;
    }
    const QString key = keyText(row->value(FIELD_KEY));
    if (m_encodeImages) {
        read.handler(key, bytes, QImage());
        return;
    }
    const QImage image = fromRawPixels(bytes, row->value(FIELD_W).toInt(), row->value(FIELD_H).toInt());
    if (image.isNull())
        // The caller may still decode them as an encoded image.
        read.handler(key, bytes, QImage());
    else
        read.handler(key, QByteArray(), image);
}

QString FileAsyncPersistor::keyCacheText() const
{
    QStringList keys(keysInDB().cbegin(), keysInDB().cend());
    // A key holding the separator would come back as two: the list is left
    // empty then, and the keys are read from the table.
    for (const QString& key : std::as_const(keys))
        if (key.contains(QLatin1Char(',')))
            return QString("");
    // A QSet has no fixed order; sorting makes the same keys give the same text, for instance
    // "a_1,b_2" whichever came first.
    keys.sort();
    return keys.join(QLatin1Char(','));
}

QVariantMap FileAsyncPersistor::rowValues(const Write& write)
{
    if (write.isKeyCache)
        // The list as it is when the row's turn comes.
        return {{FIELD_KEY, KEY_CACHE}, {FIELD_BYTES, keyCacheText().toUtf8()}, {FIELD_W, 0}, {FIELD_H, 0}};
    QVariant bytes;
    // Bytes never given become a typed null, while bytes given but empty stay an empty value.
    if (m_encodeImages)
        bytes = write.bytes.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(write.bytes);
    else
        bytes = rawPixels(write.file);
    // For pixels these sizes are what fromRawPixels needs to cut the bytes into rows again; a null
    // image gives 0 and 0.
    return {{FIELD_KEY, write.key}, {FIELD_BYTES, bytes}, {FIELD_W, write.file.width()}, {FIELD_H, write.file.height()}};
}

std::optional<QVariantMap> FileAsyncPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    return rowValues(object.value<Write>());
}

std::optional<std::pair<QVariantMap, PredicatePrinter>> FileAsyncPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    const Write write = object.value<Write>();
    return std::make_pair(rowValues(write), PredicatePrinter(keyEquals(write.key)));
}

void FileAsyncPersistor::onCommit()
{
    // Asked before the base commit, after which the batch may no longer hold its keys. Updates
    // alone add no key and queue nothing, which also ends the cycle once the list row itself is
    // written as an update.
    const bool heldInserts = !batchInsertKeys().isEmpty();
    QueuedPersistor::onCommit();
    if (heldInserts)
        queueKeyCacheWrite();
}

bool FileAsyncPersistor::keyCacheWriteWaiting() const
{
    // The current batch is searched as well as the waiting queues, since a write of the list may
    // already have moved there.
    for (const QList<QVariant>* queue : {&queuedInserts(), &queuedUpdates(), &batchInserts(), &batchUpdates()})
        for (const QVariant& object : *queue)
            if (object.metaType() == QMetaType::fromType<Write>() && object.value<Write>().isKeyCache)
                return true;
    return false;
}

void FileAsyncPersistor::queueKeyCacheWrite()
{
    // One write of the list waiting is enough: its text is taken when it runs.
    if (keyCacheWriteWaiting())
        return;
    // Routed here rather than through processObject: the row is rewritten even
    // in a store that never rewrites its images.
    const QVariant write = QVariant::fromValue(Write{KEY_CACHE, {}, {}, true});
    // The first list write of a new file is an insert; once its key is known, later ones update
    // the same row.
    if (hasKey(KEY_CACHE))
        addToQueueUpdate(write);
    else
        addToQueueInsert(write);
}
