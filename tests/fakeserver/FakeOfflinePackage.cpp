/*
 * Writes four SQLite databases into a temporary folder, packs them into a ZIP and keeps the bytes
 * for the rest of the process. Each database is filled by its own function inside one transaction,
 * and the first failure stops the chain and hands its reason up through the error pointer. The
 * file list from databaseFiles() drives both the removal of old files and the packing, so a new
 * database must be added there as well as in writeDatabases(). The download and the size shown in
 * the list both go through zip(), so they describe the same bytes.
 */
#include "FakeOfflinePackage.h"

#include "FakeCommandAnswers.h"
#include "FakeInfoSheets.h"
#include "FakeProxSearches.h"
#include "FakeServer.h"
#include "FakeTileService.h"
#include "SampleGround.h"

#include <QBuffer>
#include <QImage>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <zip.h>

#include <cmath>
#include <functional>

namespace {

const QString POI_DB = QStringLiteral("app_poi.sqlite");
const QString SHEET_DB = QStringLiteral("app_infosheet.sqlite");
const QString SHEET_EDITION_DB = QStringLiteral("app_infosheet_edition.sqlite");

QString quoted(const QString& identifier)
{
    // A double quote inside an identifier is doubled, as SQL requires: a"b becomes "a""b".
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The table of a search as the point-of-interest store names it.
QString poiTable(const QString& searchName)
{
    QString table = searchName;
    // Letters outside a-z and A-Z, accented ones included, turn into underscores: "Été 2" gives
    // "_t__2".
    for (QChar& c : table) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            c = u'_';
    }
    return table;
}

// Opens one database file, runs `fill` in a transaction and closes it again.
bool withDatabase(const QString& path, const std::function<bool(QSqlDatabase&, QString*)>& fill, QString* error)
{
    // Qt keeps connections by name for the whole process, so a fresh name avoids replacing a
    // connection that is already open.
    const QString name = QStringLiteral("fake-offline-package-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        // The handle lives in this inner block because every copy of it must be gone before
        // removeDatabase() is called below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = path + QStringLiteral(": ") + db.lastError().text();
        } else {
            db.transaction();
            ok = fill(db, error);
            // When the fill failed, the comma expression rolls back and yields false, so no
            // half-filled table stays in the file.
            ok = (ok ? db.commit() : (db.rollback(), false));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool run(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

bool fillPoints(QSqlDatabase& db, QString* error)
{
    // A primary school is written to both tables, any other school to the first one only.
    for (const QString& search : {FakeProxSearches::SCHOOLS, FakeProxSearches::PRIMARY_SCHOOLS}) {
        const QString table = quoted(poiTable(search));
        QSqlQuery create(db);
        create.prepare(QStringLiteral("CREATE TABLE ") + table
                       + QStringLiteral(" (\"champGeo\" TEXT PRIMARY KEY,\"name\" TEXT ,\"value\" TEXT ,"
                                        "\"labelField1\" TEXT ,\"labelField2\" TEXT ,\"display1\" TEXT ,"
                                        "\"display2\" TEXT ,\"centerX\" INTEGER ,\"centerY\" INTEGER ,"
                                        "\"infoName\" TEXT )"));
        if (!run(create, error))
            return false;
        for (const GroundObject& school : SampleGround::initial().objects(SampleGround::SCHOOLS)) {
            const bool primary = school.attributes.value(QStringLiteral("TYPE")) == QLatin1String("P");
            if (search == FakeProxSearches::PRIMARY_SCHOOLS && !primary)
                continue;
            const QString type = primary ? QStringLiteral("Primaire") : QStringLiteral("Maternelle");
            const QPointF at = school.centre();
            QSqlQuery insert(db);
            // The placeholders are positional, so the values bound below must keep the column
            // order of the CREATE TABLE above. The centre loses its decimals on the way: 650123.7
            // is stored as 650123.
            insert.prepare(QStringLiteral("INSERT INTO ") + table
                           + QStringLiteral(" VALUES (?,?,?,?,?,?,?,?,?,?)"));
            // As the online answer reads: the name first, the type second.
            for (const QVariant& value : QVariantList{school.id, school.name, type, QStringLiteral("Nom"),
                                                      QStringLiteral("Type"), school.name, type,
                                                      qint64(at.x()), qint64(at.y()), FakeInfoSheets::SCHOOLS})
                insert.addBindValue(value);
            if (!run(insert, error))
                return false;
        }
    }
    return true;
}

bool fillSheets(QSqlDatabase& db, bool forEdition, QString* error)
{
    // A new store is used, not the running server's, so sheets edited during a session do not
    // reach the package.
    FakeInfoSheets sheets;
    const QString date = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    // Every school a search finds has its sheet; the joined classes and the parcels their records'.
    for (const QString& name : {FakeInfoSheets::SCHOOLS, FakeInfoSheets::CLASSES, FakeInfoSheets::PARCELS}) {
        QStringList ids = sheets.ids(name);
        if (name == FakeInfoSheets::SCHOOLS) {
            // The store's own school ids are dropped in favour of those the search returns, so a
            // point found offline has a sheet to open.
            ids.clear();
            for (const FakeProxSearches::School& school : FakeProxSearches::schools(FakeProxSearches::SCHOOLS))
                ids << school.id;
        }
        const QString table = quoted(name);
        QSqlQuery create(db);
        create.prepare(QStringLiteral("CREATE TABLE ") + table
                       + QStringLiteral(" (\"alphaj\" TEXT PRIMARY KEY,\"xml\" XML ,\"date\" DATETIME )"));
        if (!run(create, error))
            return false;
        for (const QString& id : std::as_const(ids)) {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (?,?,?)"));
            insert.addBindValue(id);
            // The flag is the one difference between the viewing and the editing database; tables
            // and ids are the same in both.
            insert.addBindValue(QString::fromUtf8(sheets.sheetAnswer(name, id, forEdition)));
            insert.addBindValue(date);
            if (!run(insert, error))
                return false;
        }
    }
    return true;
}

// The package's tiles by key, drawn once per process.
const QList<QPair<QString, QByteArray>>& packedTiles()
{
    // A static initialised by a lambda runs once, even when several threads ask at the same time;
    // later calls reuse the drawn tiles.
    static const QList<QPair<QString, QByteArray>> tiles = [] {
        QList<QPair<QString, QByteArray>> made;
        static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        const QPointF origin = FakeTileService::SAMPLE_ORIGIN;
        const QRectF extent = FakeOfflinePackage::TILE_EXTENT;
        for (int level = 0; level < FakeOfflinePackage::TILE_LEVELS; ++level) {
            // The ground length of a tile side, halved at each level: level 0 covers TILE_SIZE *
            // COARSEST, level 4 a sixteenth of that.
            const double s = FakeTileService::TILE_SIZE * FakeTileService::COARSEST / double(1 << level);
            // The grid is square, so this count also limits the columns. It is rounded up so that
            // a partly covered last tile is counted.
            const int rows = int(std::ceil(FakeTileService::SAMPLE_SIDE / s));
            const int firstColumn = std::max(0, int(std::floor((extent.left() - origin.x()) / s)));
            const int lastColumn = std::min(rows - 1, int(std::floor((extent.right() - origin.x()) / s)));
            // In a QRectF top() is the smaller y, here the southern edge at 6854950, and bottom()
            // is the northern one at 6871050. That suits a row count starting in the south.
            // Clamping keeps both ends inside the grid where the extent reaches beyond it.
            const int firstRow = std::max(0, int(std::floor((extent.top() - origin.y()) / s)));
            const int lastRow = std::min(rows - 1, int(std::floor((extent.bottom() - origin.y()) / s)));
            for (int column = firstColumn; column <= lastColumn; ++column) {
                for (int row = firstRow; row <= lastRow; ++row) {
                    // The tile is drawn with the service's row; only the key below is flipped.
                    // With 4 rows, row 0 at level 2 and column 1 is stored as "c_1_3".
                    const QImage tile = FakeTileService::groundTile(SampleGround::initial(), QStringLiteral("plan"),
                                                                    level, column, row);
                    QByteArray bytes;
                    QBuffer buffer(&bytes);
                    buffer.open(QIODevice::WriteOnly);
                    tile.save(&buffer, "PNG");
                    // The client counts rows from the top, the service from the bottom.
                    made.append({letters[level] + QStringLiteral("_%1_%2").arg(column).arg(rows - row - 1), bytes});
                }
            }
        }
        return made;
    }();
    return tiles;
}

bool fillTiles(QSqlDatabase& db, QString* error)
{
    QSqlQuery create(db);
    create.prepare(QStringLiteral(
        "CREATE TABLE \"images\" (\"key\" TEXT PRIMARY KEY,\"bytes\" BLOB ,\"w\" INTEGER ,\"h\" INTEGER )"));
    if (!run(create, error))
        return false;
    for (const auto& [key, bytes] : packedTiles()) {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO \"images\" VALUES (?,?,?,?)"));
        insert.addBindValue(key);
        insert.addBindValue(bytes);
        insert.addBindValue(FakeTileService::TILE_SIZE);
        insert.addBindValue(FakeTileService::TILE_SIZE);
        if (!run(insert, error))
            return false;
    }
    return true;
}

QString tileDatabase()
{
    return QStringLiteral("tile_") + FakeOfflinePackage::TILE_LAYER + QStringLiteral(".sqlite");
}

QByteArray buildZip(QString* error)
{
    // The folder and all in it are deleted when this function returns, so the finished ZIP has to
    // be read into memory before that.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = folder.errorString();
        return {};
    }
    if (!FakeOfflinePackage::writeDatabases(folder.path(), error))
        return {};
    const QString zipPath = folder.filePath(QStringLiteral("package.zip"));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        *error = QStringLiteral("zip_open %1").arg(code);
        return {};
    }
    for (const QString& file : FakeOfflinePackage::databaseFiles()) {
        // Offset 0 and length -1 take the whole file. libzip reads it only in zip_close(), so the
        // databases must stay in place until then.
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(folder.filePath(file)).constData(), 0, -1);
        if (!source || zip_file_add(archive, file.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            *error = QString::fromUtf8(zip_strerror(archive));
            // A successful zip_file_add() takes ownership of the source; after a failed one it
            // still belongs to the caller and must be freed here.
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return {};
        }
    }
    if (zip_close(archive) != 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        // A failed zip_close() leaves the archive open, so it has to be discarded to release it.
        zip_discard(archive);
        return {};
    }
    QFile made(zipPath);
    if (!made.open(QIODevice::ReadOnly)) {
        *error = made.errorString();
        return {};
    }
    return made.readAll();
}

} // namespace

QStringList FakeOfflinePackage::databaseFiles()
{
    return {POI_DB, SHEET_DB, SHEET_EDITION_DB, tileDatabase()};
}

bool FakeOfflinePackage::writeDatabases(const QString& folder, QString* error)
{
    const QDir dir(folder);
    // Files from an earlier run are removed first, since CREATE TABLE would fail on a table that
    // already exists.
    for (const QString& file : databaseFiles())
        QFile::remove(dir.filePath(file));
    return withDatabase(dir.filePath(POI_DB), fillPoints, error)
           && withDatabase(dir.filePath(SHEET_DB),
                           [](QSqlDatabase& db, QString* e) { return fillSheets(db, false, e); }, error)
           && withDatabase(dir.filePath(SHEET_EDITION_DB),
                           [](QSqlDatabase& db, QString* e) { return fillSheets(db, true, e); }, error)
           && withDatabase(dir.filePath(tileDatabase()), fillTiles, error);
}

const QByteArray& FakeOfflinePackage::zip()
{
    // A failure is kept as well: the empty result stays for the life of the process, with one
    // warning and no second attempt.
    static const QByteArray bytes = [] {
        QString error;
        const QByteArray made = buildZip(&error);
        if (made.isEmpty())
            qWarning("The sample offline package could not be made: %s", qPrintable(error));
        return made;
    }();
    return bytes;
}

QString FakeOfflinePackage::sizeText()
{
    // The French locale writes a decimal comma: 1536 bytes give "1,5 Ko".
    return QLocale(QLocale::French).toString(double(zip().size()) / 1024, 'f', 1) + QStringLiteral(" Ko");
}

QByteArray FakeOfflinePackage::listAnswer(const QByteArray& answer, const FakeRequest& request)
{
    QByteArray out = answer;
    out.replace(FakeServer::SERVER_URL_TOKEN, FakeCommandAnswers::serverUrlOf(request));
    // The size needs the finished ZIP, so the first list answer builds the package if nothing has
    // done so before.
    out.replace(SIZE_TOKEN, sizeText().toUtf8());
    return out;
}

void FakeOfflinePackage::install(FakeServer& server)
{
    // Made at the first download: drawing its tiles takes a while.
    server.setFileMaker(PATH, [](const QString& path) -> std::optional<QPair<QByteArray, QByteArray>> {
        // The path is compared first, so a request for another path does not trigger the build.
        if (path != PATH || zip().isEmpty())
            return std::nullopt;
        return QPair<QByteArray, QByteArray>(zip(), "application/zip");
    });
}
