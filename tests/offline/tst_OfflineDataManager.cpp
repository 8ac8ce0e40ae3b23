/*
 * Exercises the offline package manager end to end: packages are downloaded from a fake server or
 * read from a local zip, unpacked, installed in the offline folder, recognised as present and
 * removed again. The helpers build zips and SQLite files in memory, then bend them (a false size,
 * damaged bytes, huge expansion) to provoke one precise failure. A typical test serves such a zip,
 * attaches a PackageEvents to the package, starts the manager and waits for completion or an
 * error, then compares the folder on disk with what is expected. Storage, server and manager are
 * made anew around each test row, while the free space probe, the process file size limit and the
 * log outlive a test and need care.
 */
#include "../app/TempStorage.h"
#include "../fakeserver/FakeServer.h"
#include "../infosheet/LoggedLines.h"

#include "offline/OfflineData.h"
#include "offline/OfflineDataManager.h"
#include "offline/OfflineZipReader.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/ProgressEvent.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/sql/ConnectionPool.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QtEndian>
#include <QtTest>

#include <zip.h>

#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <cstring>

namespace {

// A zip built in memory: entry name -> content (a name ending in "/" is a folder).
QByteArray makeZip(const QList<QPair<QString, QByteArray>>& entries)
{
    // The temporary file serves just to obtain a unique path. It is closed and removed at once, so
    // that zip_open creates a new archive there instead of finding an empty file.
    QTemporaryFile file;
    file.open();
    const QString path = file.fileName();
    file.close();
    QFile::remove(path);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // The buffers must live until zip_close.
    QList<QByteArray> kept;
    for (const auto& [name, content] : entries) {
        const QByteArray utf8 = name.toUtf8();
        // A folder entry has no content, hence no source. It is added by its own call and the loop
        // goes on to the next name.
        if (name.endsWith(QLatin1Char('/'))) {
            zip_dir_add(archive, utf8.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The list holds a second reference to the shared bytes. Growing it moves the QByteArray
        // handles but not the data they point to, so the pointers already given to libzip stay
        // valid.
        kept << content;
        // The last argument, 0, tells libzip not to free the buffer: it belongs to `kept`.
        zip_source_t* source = zip_source_buffer(archive, kept.last().constData(), zip_uint64_t(content.size()), 0);
        zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    // libzip reads the sources and writes the archive here, not in the calls above. The file can
    // therefore be read back from this point on, and `kept` may go out of scope afterwards.
    zip_close(archive);
    QFile done(path);
    done.open(QIODevice::ReadOnly);
    const QByteArray bytes = done.readAll();
    done.remove();
    return bytes;
}

// A SQLite file holding one table with `rows` rows of that value (a few
// hundred rows spread it over many pages).
QByteArray makeDatabase(const QString& value, int rows = 1)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    {
        // The inner block destroys the query and the database handle before removeDatabase is
        // called below. Qt warns that a connection is still in use, and leaves its queries
        // unusable, when a handle outlives the removal.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
        // One transaction around the inserts spares SQLite a commit to disk per row, which counts
        // when hundreds of rows are written.
        db.transaction();
        for (int row = 0; row < rows; ++row) {
            q.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
            // A single row holds the bare value, so a test can read it back as is. With more rows
            // each value is padded with 1000 dots and its row number: 20 rows make more than 20
            // kB, enough to pass the minimum size of a tile file.
            q.addBindValue(rows == 1 ? value : value + QString(1000, QLatin1Char('.')) + QString::number(row));
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// `bytes` bytes of the zip at `at`, least significant first.
quint64 littleEndian(const QByteArray& zip, qsizetype at, int bytes)
{
    // Goes from the last byte down to the first, shifting what it has by 8 bits each time. The
    // bytes 34 12 (hexadecimal) give 0x12, then 0x1234. The cast to uchar keeps a byte above 0x7f
    // from being sign-extended into the upper bits.
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | uchar(zip.at(at + i));
    return value;
}

// The offset of an entry's local header in a zip made above.
qsizetype localHeaderOf(const QByteArray& zip, const QByteArray& name)
{
    // Walks the local header signatures and compares names. A local header has 30 fixed bytes with
    // the name length at offset 26, and the name follows at offset 30. The name check also passes
    // over a signature that happens to occur inside compressed data. The result is -1 when no
    // entry has that name.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4)) {
        const int length = littleEndian(zip, at + 26, 2);
        if (zip.mid(at + 30, length) == name)
            return at;
    }
    return -1;
}

// The zip with the uncompressed size of that entry rewritten, in its local
// header and in the central directory alike, so that the archive still opens.
QByteArray withDeclaredSize(QByteArray zip, const QByteArray& name, quint32 size)
{
    // The size sits at offset 22 of the local header and at offset 24 of the central record, whose
    // name starts at offset 46. Four bytes replace four bytes, so no other offset in the archive
    // moves. The compressed size and the checksum keep their true values, which leaves the
    // declared size as the one lie. `zip` is taken by value, so the caller's archive is unchanged.
    const qsizetype local = localHeaderOf(zip, name);
    qToLittleEndian<quint32>(size, zip.data() + local + 22);
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        const int length = littleEndian(zip, at + 28, 2);
        if (zip.mid(at + 46, length) == name)
            qToLittleEndian<quint32>(size, zip.data() + at + 24);
    }
    return zip;
}

// The zip with bytes in the middle of that entry's compressed data overwritten.
QByteArray withDamagedData(QByteArray zip, const QByteArray& name)
{
    const qsizetype local = localHeaderOf(zip, name);
    // The data starts after the 30 fixed bytes, the name and the extra field, whose length is at
    // offset 28 of the local header. Leaving out the extra field could put the damage in the
    // headers instead of the data.
    const qsizetype data = local + 30 + name.size() + littleEndian(zip, local + 28, 2);
    const quint32 compressed = quint32(littleEndian(zip, local + 18, 4));
    // Changes at most 16 bytes, from one third of the data on: with 900 compressed bytes, those at
    // 300 to 315. XOR with a non-zero value alters each byte it touches, whatever it held. The
    // headers stay intact, so the archive opens and the fault shows when the entry is read.
    for (quint32 i = compressed / 3; i < compressed / 3 + 16 && i < compressed; ++i)
        zip[data + i] = char(zip[data + i] ^ 0x5a);
    return zip;
}

// A zip of one entry of `size` zero bytes, produced as libzip asks for them,
// so that no test holds a bomb in memory.
QByteArray makeZeroZip(const QString& name, zip_uint64_t size, zip_uint64_t declared = 0)
{
    // State of the generated source: how many zeros it has to give and how many it has given since
    // it was opened. It is allocated on the heap because libzip decides when it ends, through
    // ZIP_SOURCE_FREE.
    struct Zeros {
        zip_uint64_t size = 0;
        zip_uint64_t done = 0;
        zip_error_t error;
    };
    auto callback = [](void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) -> zip_int64_t {
        auto* zeros = static_cast<Zeros*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Starting again from zero at each opening lets libzip read the source more than once.
            zeros->done = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Gives what is asked for or what remains, whichever is smaller. Once `done` reaches
            // `size` this is 0, which libzip takes as the end of the data.
            const zip_uint64_t n = std::min(length, zeros->size - zeros->done);
            std::memset(data, 0, n);
            zeros->done += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            // Gives the size in advance; the valid bit tells libzip that this field may be relied
            // on.
            stat->size = zeros->size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&zeros->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&zeros->error);
            // libzip sends this command when it drops the source, so the state must not be deleted
            // anywhere else.
            delete zeros;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Lists the commands answered above. The list has no fixed length and must end with
            // -1. A command added to the switch has to be added here too, or libzip will not know
            // that it may be used.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zeros.zip"));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    auto* zeros = new Zeros;
    zeros->size = size;
    zip_error_init(&zeros->error);
    zip_source_t* source = zip_source_function(archive, callback, zeros);
    zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    // The callback runs during this call, the zeros being compressed piece by piece as libzip asks
    // for them.
    zip_close(archive);
    QFile done(path);
    done.open(QIODevice::ReadOnly);
    const QByteArray bytes = done.readAll();
    // With `declared` at 0 the headers keep the true size. Otherwise they are rewritten afterwards
    // on the finished bytes, since libzip itself would record the real one.
    return declared ? withDeclaredSize(bytes, name.toUtf8(), quint32(declared)) : bytes;
}

// Writes past `bytes` fail in this process as on a full disk, while it lives.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default the system ends a process that exceeds its file size limit. With the signal
        // ignored, the write returns an error instead, which is what the code under test has to
        // handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        // Lowers the soft limit and leaves the hard one alone, so that the destructor can raise it
        // again without privileges. The limit holds for the whole process, hence also for a file
        // that the test itself writes while this object lives.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved;
};

// A file that cannot be opened gives an empty array, so a comparison with non-empty content also
// proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a package told its row.
struct PackageEvents {
    // The listeners keep a pointer to this object, so it must stay where it is and outlive the
    // last event of the package. Create it before the download starts: a package without an
    // address completes inside the call that starts it.
    explicit PackageEvents(const OfflineDataPtr& data)
    {
        data->addEventListener(ProgressEvent::PROGRESS, [this](Event& e) {
            const auto& p = static_cast<ProgressEvent&>(e);
            progress << qMakePair(p.bytesLoaded(), p.bytesTotal());
        });
        data->addEventListener(OfflineData::COMPLETE, [this](Event&) { ++completed; });
        data->addEventListener(LoaderEvent::IO_ERROR_EVENT, [this](Event& e) {
            errors << static_cast<LoaderEvent&>(e).message();
        });
        // Both kinds of error go into one list, so a check for one error also proves that a
        // failure was not reported a second time under the other kind.
        data->addEventListener(LoaderEvent::SECURITY_ERROR_EVENT, [this](Event& e) {
            errors << static_cast<LoaderEvent&>(e).message();
        });
    }
    // True on success and on failure alike; the test has to look at `completed` and `errors` to
    // know which.
    bool ended() const { return completed > 0 || !errors.isEmpty(); }

    QList<QPair<qint64, qint64>> progress;
    int completed = 0;
    QStringList errors;
};

// The label given here is the one the tests look for in the logged warning about « Paquet », so
// the two must change together.
OfflineDataPtr package(int type, const QString& zip, const QStringList& datas = {})
{
    auto data = std::make_shared<OfflineData>();
    data->label = QStringLiteral("Paquet");
    data->type = type;
    data->zip = zip;
    data->datas = datas;
    return data;
}

// A data package read from a zip laid in the documents folder; null when it cannot be written.
OfflineDataPtr localPackage(const QByteArray& zip)
{
    // Same file name as the marker that an installed data package leaves, but in the documents
    // root and not in the offline folder. Tests that check one of them must not confuse the two.
    const QString local = StorageEnvironment::documentsRoot() + "/" + OfflineData::APPLICATION_ZIP;
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(zip) != zip.size())
        return nullptr;
    // The package has no address: `localFile` alone tells the manager where the zip is. The file
    // is closed, and its buffer written out, when this function returns, before the caller can
    // start the manager.
    const OfflineDataPtr data = package(OfflineDataType::DATA, {});
    data->localFile = local;
    return data;
}

}

// Qt Test uses one object for the whole run and calls init() and cleanup() around each row of each
// test. The private slots run in the order of their declaration, and a slot ending in _data fills
// the table of the test of the same name.
class TestOfflineDataManager : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_storage = std::make_unique<TempStorage>();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("0123456789abcdef0123456789abcdef");
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        m_manager = std::make_unique<OfflineDataManager>();
    }
    void cleanup()
    {
        // The manager goes first, while the server and the folder it may still be using exist.
        // This also runs after a failed check, which returns early from the test function.
        m_manager.reset();
        m_server.reset();
        // The probe is static and would survive the manager. An empty one is put back so that a
        // test with a simulated full disk does not affect the next.
        OfflineDataManager::setFreeSpaceProbe({});
        m_storage.reset();
    }

    void packageListIsRead();
    void dataZipIsDownloadedWithProgressAndUnpackedEntryByEntry();
    void hostileEntryRefusesTheWholePackage_data();
    void hostileEntryRefusesTheWholePackage();
    void plantedLinkIsReplacedNotWrittenThrough();
    void failedEntryLeavesTheInstalledStoresWhole_data();
    void failedEntryLeavesTheInstalledStoresWhole();
    void damagedDatabaseIsRefused_data();
    void damagedDatabaseIsRefused();
    void packageBeyondWhatItMayHoldIsRefused_data();
    void packageBeyondWhatItMayHoldIsRefused();
    void manySmallEntriesInstallWithProgress();
    void cancelledUnpackingInstallsNothing();
    void everyDataPackageSharesTheMarker();
    void refusedDownloadsLeaveNothing_data();
    void refusedDownloadsLeaveNothing();
    void fullDiskIsRefusedBeforeUnpacking();
    void tileFilesAreStreamedAndPresentFromTheirSize_data();
    void tileFilesAreStreamedAndPresentFromTheirSize();
    void cancelledTilePackageKeepsItsCompletedFiles();
    void tileDatabaseIsPresentWhileItHoldsTiles_data();
    void tileDatabaseIsPresentWhileItHoldsTiles();
    void selectionUsesItsOwnEntryAsMarker();
    void packageWithoutAddressCompletesAtOnce();
    void localPackageIsUnpackedAndNeverDeleted();
    void openDatabaseIsReleasedBeforeItIsReplaced();

private:
    QString folder() const { return OfflineDataManager::offlineDataRepository(); }
    QString url(const QString& path) const { return m_server->url(path).toString(); }
    // Starts the package and runs the event loop until it ends, for 10 seconds at most. True means
    // that it ended, possibly with an error; false means that nothing was reported in time.
    // `events` must already be attached to the same package.
    bool run(const OfflineDataPtr& data, PackageEvents& events)
    {
        m_manager->downloadOfflineData(data);
        return QTest::qWaitFor([&] { return events.ended(); }, 10000);
    }

    // Members are destroyed in the reverse order of their declaration, so manager, server and
    // storage go in the same order as in cleanup().
    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<OfflineDataManager> m_manager;
};

void TestOfflineDataManager::packageListIsRead()
{
    const QByteArray answer = R"(<?xml version="1.0" encoding="UTF-8"?>
<RESPONSE><status code="0"/>
  <pack label="Données" size="12 Mo" zip="http://h/d.zip"/>
  <pack label="Fonds" type="1" size="3,5 Mo"><data>http://h/t1.sqlite</data><data> http://h/t2.sqlite </data></pack>
  <pack label="Sélection" type="x"/>
</RESPONSE>)";
    const QList<OfflineDataPtr> packs = OfflineData::readPackageList(XmlAnswer::parse(answer));
    QCOMPARE(packs.size(), 3);
    QCOMPARE(packs[0]->label, QStringLiteral("Données"));
    // This pack has no type attribute, which also reads as DATA.
    QCOMPARE(packs[0]->type, OfflineDataType::DATA);
    QCOMPARE(packs[0]->size, QStringLiteral("12 Mo"));
    QCOMPARE(packs[0]->zip, QStringLiteral("http://h/d.zip"));
    QCOMPARE(packs[1]->type, OfflineDataType::TILES);
    // The size is kept as the text received, comma and unit included; it is not turned into a
    // number.
    QCOMPARE(packs[1]->size, QStringLiteral("3,5 Mo"));
    // The second address has blanks around it in the answer, and they are trimmed.
    QCOMPARE(packs[1]->datas, (QStringList{"http://h/t1.sqlite", "http://h/t2.sqlite"}));
    // A type that is no number is a DATA package.
    QCOMPARE(packs[2]->type, OfflineDataType::DATA);
    QCOMPARE(packs[2]->state(), OfflineDataState::AVAILABLE);
}

void TestOfflineDataManager::dataZipIsDownloadedWithProgressAndUnpackedEntryByEntry()
{
    const QByteArray ecoles = makeDatabase(QStringLiteral("école"));
    const QByteArray voirie = makeDatabase(QStringLiteral("voirie"), 20);
    const QByteArray zip = makeZip({{"Ecoles.sqlite", ecoles}, {"vide/", {}}, {"Voirie.sqlite", voirie}});
    m_server->setFile("/demo/offline/demo.zip", zip, "application/zip");
    // The zip is larger than one chunk of 4096 bytes, so it comes in several pieces.
    m_server->setChunkSize(4096);
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/demo.zip"),
                                        {url("/demo/offline/demo.zip")});
    PackageEvents events(data);
    int stateChanges = 0;
    data->addEventListener(OfflineData::STATE_CHANGED, [&](Event&) { ++stateChanges; });

    QVERIFY(run(data, events));
    QCOMPARE(events.errors, QStringList());
    QCOMPARE(events.completed, 1);
    QCOMPARE(data->state(), OfflineDataState::DOWNLOADED);
    QCOMPARE(stateChanges, 1);
    QVERIFY(!events.progress.isEmpty());
    // For a downloaded package the last progress pair counts bytes of the zip, not of the unpacked
    // files. A local package counts unpacked bytes instead, as
    // localPackageIsUnpackedAndNeverDeleted checks.
    QCOMPARE(events.progress.last(), qMakePair(qint64(zip.size()), qint64(zip.size())));
    QFile written(folder() + "/Ecoles.sqlite");
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), ecoles);
    QCOMPARE(readFile(folder() + "/Voirie.sqlite"), voirie);
    // The folder entry "vide/" is passed over: it neither creates a folder nor makes the package
    // fail.
    QVERIFY(!QFileInfo::exists(folder() + "/vide"));
    QVERIFY(m_manager->isOfflineDataDownloaded(data));
    QVERIFY(!m_manager->isDownloading());

    m_manager->removeDownload(data);
    QVERIFY(!QFileInfo::exists(folder() + "/" + OfflineData::APPLICATION_ZIP));
    QVERIFY(!m_manager->isOfflineDataDownloaded(data));
    // The unpacked databases stay; only the marker and the files named by the URLs go.
    QVERIFY(QFileInfo::exists(folder() + "/Ecoles.sqlite"));
}

void TestOfflineDataManager::hostileEntryRefusesTheWholePackage_data()
{
    // Names that could lead out of the folder or into a subfolder. The backslash and drive forms
    // are plain file names on a POSIX system, yet they have to be refused there too.
    QTest::addColumn<QString>("name");
    QTest::newRow("parent part") << "../evasion.txt";
    QTest::newRow("absolute") << "/tmp/absolu.txt";
    QTest::newRow("subfolder") << "sous/dossier.sqlite";
    QTest::newRow("backslash") << "..\\windows.txt";
    QTest::newRow("drive") << "C:evasion.txt";
}

void TestOfflineDataManager::hostileEntryRefusesTheWholePackage()
{
    QFETCH(QString, name);
    m_server->setFile("/demo/offline/hostile.zip",
                      makeZip({{"Ecoles.sqlite", makeDatabase("nouvelle")}, {name, "x"}}));
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/hostile.zip"));
    PackageEvents events(data);
    // The log runs on from one test to the next, so the lines are counted before and after, and
    // the difference must be exactly one.
    const int refusedBefore = int(loggedLines(DebugMessage::ERROR).filter("Entrée refusée : " + name).size());
    QVERIFY(run(data, events));
    QCOMPARE(events.completed, 0);
    QCOMPARE(events.errors.size(), 1);
    QVERIFY(events.errors.first().contains(name));
    QCOMPARE(loggedLines(DebugMessage::ERROR).filter("Entrée refusée : " + name).size() - refusedBefore, 1);
    QVERIFY(!loggedLines(DebugMessage::WARN).filter("Le téléchargement de « Paquet » a échoué : ").isEmpty());
    // Nothing of it lands anywhere, not even its sound entries.
    QVERIFY(QDir(folder()).isEmpty());
    // Looks one level above the offline folder. "../evasion.txt" would land there, and so would a
    // working folder that was not cleared away.
    QCOMPARE(QDir(QFileInfo(folder()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{OfflineDataManager::OFFLINE_FOLDER});
    QVERIFY(!QFileInfo::exists("/tmp/absolu.txt"));
}

void TestOfflineDataManager::plantedLinkIsReplacedNotWrittenThrough()
{
    QTemporaryFile outside;
    QVERIFY(outside.open());
    outside.write("intact");
    outside.close();
    // The link stands where the database is to be installed. Opening that path for writing would
    // follow the link and overwrite the outside file, so its content is compared at the end.
    QVERIFY(QFile::link(outside.fileName(), folder() + "/Ecoles.sqlite"));
    const QByteArray ecoles = makeDatabase("nouvelle");
    m_server->setFile("/demo/offline/new.zip", makeZip({{"Ecoles.sqlite", ecoles}}));
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/new.zip"));
    PackageEvents events(data);
    QVERIFY(run(data, events));
    QCOMPARE(events.completed, 1);
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             (QStringList{OfflineData::APPLICATION_ZIP, "Ecoles.sqlite"}));
    QVERIFY(!QFileInfo(folder() + "/Ecoles.sqlite").isSymLink());
    QCOMPARE(readFile(folder() + "/Ecoles.sqlite"), ecoles);
    QCOMPARE(readFile(outside.fileName()), QByteArray("intact"));
}

void TestOfflineDataManager::failedEntryLeavesTheInstalledStoresWhole_data()
{
    // The sound entry comes first, so that it is unpacked before the bad one fails.
    const QByteArray voirie = makeDatabase("voirie nouvelle", 50);
    // Base for the damaged variants. Ecoles.sqlite is valid and differs from the installed one, so
    // if it were put in place before the whole package had been unpacked, the comparison with the
    // old content would show it.
    const QByteArray sound = makeZip({{"Ecoles.sqlite", makeDatabase("nouvelle")}, {"Voirie.sqlite", voirie}});
    QTest::addColumn<QByteArray>("zip");
    // In bytes; 0 means that no limit is set for the row.
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::newRow("damaged data") << withDamagedData(sound, "Voirie.sqlite") << qint64(0);
    // Declares half of the real length, so the data goes on after the declared end.
    QTest::newRow("size that lies") << withDeclaredSize(sound, "Voirie.sqlite", quint32(voirie.size() / 2)) << qint64(0);
    // The name has 304 characters, more than the 255 bytes that usual file systems allow, so
    // creating the file fails although the entry itself is readable.
    QTest::newRow("name that cannot be written")
        << makeZip({{"Ecoles.sqlite", makeDatabase("nouvelle")}, {QString(300, 'n') + ".bin", "x"}}) << qint64(0);
    // 400000 identical bytes compress to very little, so the download stays under the limit of
    // 200000 and the failure comes while Plein.bin is being unpacked.
    QTest::newRow("disk full while unpacking")
        << makeZip({{"Ecoles.sqlite", makeDatabase("nouvelle")}, {"Plein.bin", QByteArray(400000, 'p')}})
        << qint64(200000);
}

void TestOfflineDataManager::failedEntryLeavesTheInstalledStoresWhole()
{
    QFETCH(QByteArray, zip);
    QFETCH(qint64, fileSizeLimit);
    const QByteArray oldEcoles = makeDatabase("ancienne");
    const QByteArray oldVoirie = makeDatabase("voirie ancienne");
    for (const auto& [name, content] : {qMakePair(QStringLiteral("Ecoles.sqlite"), oldEcoles),
                                        qMakePair(QStringLiteral("Voirie.sqlite"), oldVoirie)}) {
        QFile file(folder() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    m_server->setFile("/demo/offline/bad.zip", zip);
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/bad.zip"));
    PackageEvents events(data);
    {
        // The block ends the limit before the checks below. The object is built in place with
        // emplace because a temporary assigned to it would put the old limit back as soon as it
        // was destroyed.
        std::optional<FileSizeLimit> limit;
        if (fileSizeLimit > 0)
            limit.emplace(rlim_t(fileSizeLimit));
        QVERIFY(run(data, events));
    }
    QCOMPARE(events.completed, 0);
    QCOMPARE(events.errors.size(), 1);
    QCOMPARE(data->state(), OfflineDataState::AVAILABLE);
    QVERIFY(!m_manager->isOfflineDataDownloaded(data));
    QVERIFY(!m_manager->isDownloading());
    QVERIFY(!loggedLines(DebugMessage::WARN).filter("Le téléchargement de « Paquet » a échoué : ").isEmpty());
    // The stores are as they were, and nothing of the package is left about.
    QCOMPARE(readFile(folder() + "/Ecoles.sqlite"), oldEcoles);
    QCOMPARE(readFile(folder() + "/Voirie.sqlite"), oldVoirie);
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"Ecoles.sqlite", "Voirie.sqlite"}));
    // A working folder left beside the offline one would appear here.
    QCOMPARE(QDir(QFileInfo(folder()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{OfflineDataManager::OFFLINE_FOLDER});
}

void TestOfflineDataManager::damagedDatabaseIsRefused_data()
{
    // 300 rows of more than 1000 characters make over 300 kB, so the sixth page exists and half of
    // the file is still a large piece.
    const QByteArray whole = makeDatabase("nouvelle", 300);
    // With pages of 4096 bytes, the overwritten bytes start at offset 20480. The beginning of the
    // file stays valid, as it does in the truncated row, so a look at the SQLite header alone
    // would accept both.
    QByteArray damagedPage = whole;
    // The header of a page of the table, well inside the file.
    for (int i = 0; i < 8; ++i)
        damagedPage[5 * 4096 + i] = char(0xff);
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("random bytes") << QByteArray(20000, 'r');
    QTest::newRow("truncated") << whole.left(whole.size() / 2);
    QTest::newRow("damaged page") << damagedPage;
}

void TestOfflineDataManager::damagedDatabaseIsRefused()
{
    QFETCH(QByteArray, content);
    const QByteArray old = makeDatabase("ancienne");
    {
        QFile file(folder() + "/Ecoles.sqlite");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // Here the bad entry comes first and a sound one follows. Voirie.sqlite must not be installed
    // either, which the folder listing at the end confirms.
    m_server->setFile("/demo/offline/damaged.zip",
                      makeZip({{"Ecoles.sqlite", content}, {"Voirie.sqlite", makeDatabase("voirie")}}));
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/damaged.zip"));
    PackageEvents events(data);
    QVERIFY(run(data, events));
    QCOMPARE(events.completed, 0);
    QCOMPARE(events.errors.size(), 1);
    // The message names the entry at fault, so that the user's report tells which database was
    // damaged.
    QVERIFY(events.errors.first().contains("Ecoles.sqlite"));
    QCOMPARE(readFile(folder() + "/Ecoles.sqlite"), old);
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"Ecoles.sqlite"});
}

void TestOfflineDataManager::packageBeyondWhatItMayHoldIsRefused_data()
{
    QTest::addColumn<QByteArray>("zip");
    // About 256 kB that would expand to 256 MB: far more than a package of databases expands.
    QTest::newRow("expansion of a bomb") << makeZeroZip("Ecoles.sqlite", zip_uint64_t(256) << 20);
    // The same, declaring a modest size: reading stops where the declared size ends.
    QTest::newRow("size far beyond the declared one") << makeZeroZip("Ecoles.sqlite", zip_uint64_t(256) << 20, 100000);
    QList<QPair<QString, QByteArray>> entries;
    // The loop includes MAX_ENTRIES itself, which makes one entry too many. They are empty
    // folders, so the count is the one thing to object to.
    for (int i = 0; i <= OfflineZipReader::MAX_ENTRIES; ++i)
        entries << qMakePair(QStringLiteral("d%1/").arg(i), QByteArray());
    QTest::newRow("absurd entry count") << makeZip(entries);
}

void TestOfflineDataManager::packageBeyondWhatItMayHoldIsRefused()
{
    QFETCH(QByteArray, zip);
    m_server->setFile("/demo/offline/bomb.zip", zip);
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/bomb.zip"));
    PackageEvents events(data);
    // Does not use run(), whose 10 seconds may be short for these packages; the wait here is 60
    // seconds.
    m_manager->downloadOfflineData(data);
    QVERIFY(QTest::qWaitFor([&] { return events.ended(); }, 60000));
    QCOMPARE(events.completed, 0);
    QCOMPARE(events.errors.size(), 1);
    QVERIFY(QDir(folder()).isEmpty());
    QCOMPARE(QDir(QFileInfo(folder()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{OfflineDataManager::OFFLINE_FOLDER});
}

void TestOfflineDataManager::manySmallEntriesInstallWithProgress()
{
    constexpr int ENTRIES = 20000;
    QList<QPair<QString, QByteArray>> entries;
    // Numbers are padded to five digits, so the names go from n00000.txt to n19999.txt. This test
    // also requires that the entry limit of the reader be at least 20000.
    for (int i = 0; i < ENTRIES; ++i)
        entries << qMakePair(QStringLiteral("n%1.txt").arg(i, 5, 10, QLatin1Char('0')),
                             QByteArray("entrée ") + QByteArray::number(i));
    const OfflineDataPtr data = localPackage(makeZip(entries));
    QVERIFY(data);
    PackageEvents events(data);
    m_manager->downloadOfflineData(data);
    QVERIFY(QTest::qWaitFor([&] { return events.ended(); }, 60000));
    QCOMPARE(events.errors, QStringList());
    QCOMPARE(events.completed, 1);
    QVERIFY(events.progress.size() > 1);
    QCOMPARE(events.progress.last().first, events.progress.last().second);
    // One file more than the entries: the marker of the data package.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), ENTRIES + 1);
    QCOMPARE(readFile(folder() + "/n19999.txt"), QByteArray("entrée 19999"));
}

void TestOfflineDataManager::cancelledUnpackingInstallsNothing()
{
    QList<QPair<QString, QByteArray>> entries;
    for (int i = 0; i < 5000; ++i)
        entries << qMakePair(QStringLiteral("n%1.txt").arg(i), QByteArray("entrée"));
    const OfflineDataPtr data = localPackage(makeZip(entries));
    QVERIFY(data);
    PackageEvents events(data);
    // The cancel follows with no turn of the event loop between, so no result of the worker can
    // have been delivered yet.
    m_manager->downloadOfflineData(data);
    m_manager->cancelDownload();
    QVERIFY(!m_manager->isDownloading());
    // The worker is gone: whatever it still posted is delivered now, and dropped.
    QCoreApplication::processEvents();
    QVERIFY(!events.ended());
    QVERIFY(QDir(folder()).isEmpty());
    // The local zip belongs to the user, and cancelling must not remove it.
    QVERIFY(QFileInfo::exists(data->localFile));
    QCOMPARE(QDir(QFileInfo(folder()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{OfflineDataManager::OFFLINE_FOLDER});
}

void TestOfflineDataManager::everyDataPackageSharesTheMarker()
{
    m_server->setFile("/demo/offline/a.zip", makeZip({{"A.sqlite", makeDatabase("a")}}));
    const OfflineDataPtr first = package(OfflineDataType::DATA, url("/demo/offline/a.zip"));
    // b.zip is not put on the server: this package is never fetched and serves just to ask about
    // the marker.
    const OfflineDataPtr second = package(OfflineDataType::DATA, url("/demo/offline/b.zip"));
    PackageEvents events(first);
    QVERIFY(run(first, events));
    // A data package counts as present when the common marker exists, whichever package created
    // it. Removing the second one therefore makes the first one absent as well.
    QVERIFY(m_manager->isOfflineDataDownloaded(second));
    m_manager->removeDownload(second);
    QVERIFY(!m_manager->isOfflineDataDownloaded(first));
}

void TestOfflineDataManager::refusedDownloadsLeaveNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<FakeFault>("fault");
    // The two faults hit a file that does exist. The rows with an empty fault fail by their
    // address or their content alone.
    QTest::newRow("cut download") << "/demo/offline/cut.zip" << FakeFault::truncated();
    QTest::newRow("server error") << "/demo/offline/cut.zip" << FakeFault::status(500);
    QTest::newRow("missing file") << "/demo/offline/absent.zip" << FakeFault();
    QTest::newRow("not a zip") << "/demo/offline/text.zip" << FakeFault();
    QTest::newRow("file address") << "file:///etc/hostname" << FakeFault();
    QTest::newRow("ftp address") << "ftp://127.0.0.1/x.zip" << FakeFault();
}

void TestOfflineDataManager::refusedDownloadsLeaveNothing()
{
    QFETCH(QString, address);
    QFETCH(FakeFault, fault);
    m_server->setFile("/demo/offline/cut.zip", makeZip({{"Ecoles.sqlite", QByteArray(50000, 'e')}}));
    m_server->setFile("/demo/offline/text.zip", "ceci n'est pas une archive");
    if (fault.kind != FakeFault::Kind::None)
        m_server->failPath(address, fault);
    // A path that starts with "/" is completed with the address of the fake server. The file and
    // ftp addresses are passed on unchanged, since their scheme is what must be refused.
    const OfflineDataPtr data
        = package(OfflineDataType::DATA, address.startsWith('/') ? url(address) : address);
    PackageEvents events(data);
    QVERIFY(run(data, events));
    QCOMPARE(events.completed, 0);
    QCOMPARE(events.errors.size(), 1);
    QCOMPARE(data->state(), OfflineDataState::AVAILABLE);
    QVERIFY(!m_manager->isDownloading());
    QVERIFY(QDir(folder()).isEmpty());
    // The line is logged for refused schemes and unreadable archives too, not just for network
    // errors.
    QVERIFY(!loggedLines(DebugMessage::ERROR).filter("Erreur lors du téléchargement du fichier: ").isEmpty());
}

void TestOfflineDataManager::fullDiskIsRefusedBeforeUnpacking()
{
    m_server->setFile("/demo/offline/big.zip", makeZip({{"Ecoles.sqlite", QByteArray(300000, 'e')}}));
    // Copied into a local so that the probe can capture it by value: the probe stays installed
    // until cleanup(), after the variables of this test are gone.
    const QString offline = folder();
    // Room for the download, none for the unpacked data.
    OfflineDataManager::setFreeSpaceProbe(
        [offline](const QString& path) { return path == offline ? qint64(1000) : qint64(1) << 40; });
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/big.zip"));
    PackageEvents events(data);
    QVERIFY(run(data, events));
    QCOMPARE(events.errors, QStringList{"espace disque insuffisant"});
    QVERIFY(QDir(folder()).isEmpty());
    // No pop-up host in this test: the message the user would see is logged.
    QVERIFY(!loggedLines(DebugMessage::WARN).filter("Espace insuffisant sur l'appareil pour ces données").isEmpty());

    // Not even the download starts when its announced length does not fit.
    OfflineDataManager::setFreeSpaceProbe([](const QString&) { return qint64(1000); });
    const OfflineDataPtr again = package(OfflineDataType::DATA, url("/demo/offline/big.zip"));
    PackageEvents refused(again);
    QVERIFY(run(again, refused));
    QCOMPARE(refused.errors, QStringList{"espace disque insuffisant"});
}

void TestOfflineDataManager::tileFilesAreStreamedAndPresentFromTheirSize_data()
{
    QTest::addColumn<int>("firstSize");
    QTest::addColumn<bool>("present");
    // The two rows stand on either side of the minimum size: 4999 bytes are too few, 5000 are
    // enough.
    QTest::newRow("one byte short") << 4999 << false;
    QTest::newRow("exactly enough") << 5000 << true;
}

void TestOfflineDataManager::tileFilesAreStreamedAndPresentFromTheirSize()
{
    QFETCH(int, firstSize);
    QFETCH(bool, present);
    m_server->setFile("/demo/tiles/plan.sqlite", QByteArray(firstSize, 't'));
    m_server->setFile("/demo/tiles/ortho.sqlite", QByteArray(7000, 'o'));
    // Both files take several chunks; ortho.sqlite, for instance, comes in 7 pieces of 1000 bytes.
    m_server->setChunkSize(1000);
    // An address ending in "/" names no file: it is passed over.
    const OfflineDataPtr data = package(OfflineDataType::TILES, {},
                                        {url("/demo/tiles/plan.sqlite"), url("/demo/tiles/"), url("/demo/tiles/ortho.sqlite")});
    PackageEvents events(data);
    QVERIFY(run(data, events));
    // The download completes in both rows. Being too small affects whether the package counts as
    // present, not whether it was fetched.
    QCOMPARE(events.completed, 1);
    QCOMPARE(QFileInfo(folder() + "/plan.sqlite").size(), firstSize);
    QCOMPARE(QFileInfo(folder() + "/ortho.sqlite").size(), 7000);
    // At 4999 bytes the package is absent although ortho.sqlite has 7000: one large file does not
    // make up for one that is too short.
    QCOMPARE(m_manager->isOfflineDataDownloaded(data), present);
    // No marker for tiles.
    QVERIFY(!QFileInfo::exists(folder() + "/" + OfflineData::APPLICATION_ZIP));
    m_manager->removeDownload(data);
    QVERIFY(QDir(folder()).isEmpty());
}

void TestOfflineDataManager::cancelledTilePackageKeepsItsCompletedFiles()
{
    m_server->setFile("/demo/tiles/plan.sqlite", QByteArray(6000, 't'));
    m_server->setFile("/demo/tiles/ortho.sqlite", QByteArray(400000, 'o'));
    const OfflineDataPtr data
        = package(OfflineDataType::TILES, {}, {url("/demo/tiles/plan.sqlite"), url("/demo/tiles/ortho.sqlite")});
    PackageEvents events(data);
    // At 1000 bytes per chunk the second file needs 400 chunks with a pause between them, which
    // leaves time to cancel in the middle of it. The first needs 6.
    m_server->setChunkSize(1000);
    m_server->setChunkInterval(5);
    m_manager->downloadOfflineData(data);
    // The unfinished file already has its final name while it is written. QFileInfo gives size 0
    // for a file that does not exist, so the wait also covers the time before it is created.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(folder() + "/ortho.sqlite").size() > 0; }, 10000));
    m_manager->cancelDownload();
    QVERIFY(!m_manager->isDownloading());
    QVERIFY(!QFileInfo::exists(folder() + "/ortho.sqlite"));
    QCOMPARE(QFileInfo(folder() + "/plan.sqlite").size(), 6000);
    // plan.sqlite with its 6000 bytes is enough for the package to count as present, even though
    // ortho.sqlite is missing.
    QVERIFY(m_manager->isOfflineDataDownloaded(data));
    // Gives a late completion or error the time to arrive, as neither may be reported after a
    // cancel.
    QTest::qWait(50);
    QCOMPARE(events.completed, 0);
    QVERIFY(events.errors.isEmpty());
}

void TestOfflineDataManager::tileDatabaseIsPresentWhileItHoldsTiles_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("present");
    QTest::newRow("as downloaded") << QString() << true;
    // As the storage management leaves it: no row, the file as large.
    QTest::newRow("emptied") << "DELETE FROM t" << false;
    // Not read: the file alone decides, as for any tile file.
    QTest::newRow("unreadable") << "damage" << true;
}

void TestOfflineDataManager::tileDatabaseIsPresentWhileItHoldsTiles()
{
    QFETCH(QString, change);
    QFETCH(bool, present);
    const QByteArray tiles = makeDatabase(QStringLiteral("tuile"), 20);
    // Makes sure that the size is sufficient, so that the "emptied" row can be absent for its lack
    // of tiles and for no other reason.
    QVERIFY(tiles.size() >= OfflineDataManager::MIN_TILES_FILE_SIZE);
    m_server->setFile("/demo/tiles/tile_plan.sqlite", tiles);
    const OfflineDataPtr data = package(OfflineDataType::TILES, {}, {url("/demo/tiles/tile_plan.sqlite")});
    PackageEvents events(data);
    QVERIFY(run(data, events));
    const QString path = folder() + "/tile_plan.sqlite";
    QCOMPARE(readFile(path), tiles);
    // "damage" is a keyword of this test and not SQL; any other non-empty value is run as a
    // statement on the file.
    if (change == QLatin1String("damage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Skips the 100 bytes of the SQLite file header and overwrites the 4000 that follow. The
        // file keeps its size and still looks like a database, but its first page can no longer be
        // read.
        QVERIFY(file.seek(100));
        file.write(QByteArray(4000, '\xff'));
    } else if (!change.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(change));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        // SQLite keeps the freed pages in the file after a DELETE, so the size cannot tell an
        // emptied database from a full one.
        QCOMPARE(QFileInfo(path).size(), tiles.size());
    }
    // Taken just before the call, to show that a connection opened for the check is removed again.
    const QStringList connections = QSqlDatabase::connectionNames();
    QCOMPARE(m_manager->isOfflineDataDownloaded(data), present);
    // Read without holding or touching the file.
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
    // A journal left beside the database would appear here.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"tile_plan.sqlite"});
}

void TestOfflineDataManager::selectionUsesItsOwnEntryAsMarker()
{
    const QByteArray selection = makeDatabase("sel");
    // The address ends in .sqlite but the server answers with a zip. The entry of the same name
    // ends up at that path and serves as the marker, so what is compared below is the unpacked
    // database and not the archive.
    m_server->setFile("/demo/sel/selection_7.sqlite",
                      makeZip({{"selection_7.sqlite", selection}, {"selectionpoi_7.sqlite", makeDatabase("poi")}}));
    const OfflineDataPtr data = package(OfflineDataType::SELECTION, {}, {url("/demo/sel/selection_7.sqlite")});
    PackageEvents events(data);
    QVERIFY(run(data, events));
    QCOMPARE(readFile(folder() + "/selection_7.sqlite"), selection);
    QVERIFY(m_manager->isOfflineDataDownloaded(data));
    m_manager->removeDownload(data);
    QVERIFY(!m_manager->isOfflineDataDownloaded(data));
    // Removal follows the name in the address, so the second database of the zip stays.
    QVERIFY(QFileInfo::exists(folder() + "/selectionpoi_7.sqlite"));

    // Without such an entry an empty marker is made.
    m_server->setFile("/demo/sel/other.zip", makeZip({{"selection_8.sqlite", makeDatabase("sel")}}));
    const OfflineDataPtr other = package(OfflineDataType::SELECTION, {}, {url("/demo/sel/other.zip")});
    PackageEvents otherEvents(other);
    QVERIFY(run(other, otherEvents));
    // A missing file would give 0 here as well; it is the next check that proves the marker was
    // made.
    QCOMPARE(QFileInfo(folder() + "/other.zip").size(), 0);
    QVERIFY(m_manager->isOfflineDataDownloaded(other));
}

void TestOfflineDataManager::packageWithoutAddressCompletesAtOnce()
{
    for (const OfflineDataPtr& data : {package(OfflineDataType::DATA, {}), package(OfflineDataType::TILES, {}),
                                       package(OfflineDataType::SELECTION, {})}) {
        PackageEvents events(data);
        m_manager->downloadOfflineData(data);
        // Checked without running the event loop: with nothing to fetch, the completion is sent
        // inside downloadOfflineData itself.
        QCOMPARE(events.completed, 1);
        QCOMPARE(data->state(), OfflineDataState::DOWNLOADED);
        // The state says that the run ended, while this question is answered from the files on
        // disk. With nothing written, the two differ.
        QVERIFY(!m_manager->isOfflineDataDownloaded(data));
    }
    QVERIFY(QDir(folder()).isEmpty());
}

void TestOfflineDataManager::localPackageIsUnpackedAndNeverDeleted()
{
    const QString local = StorageEnvironment::documentsRoot() + "/" + OfflineData::APPLICATION_ZIP;
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray ecoles = makeDatabase("école", 10);
    const QByteArray voirie = makeDatabase("voirie");
    file.write(makeZip({{"Ecoles.sqlite", ecoles}, {"Voirie.sqlite", voirie}}));
    // Closing writes out the buffered bytes, so that the manager reads a whole archive.
    file.close();
    const OfflineDataPtr data = package(OfflineDataType::DATA, {});
    data->localFile = local;
    PackageEvents events(data);
    QVERIFY(run(data, events));
    QCOMPARE(events.completed, 1);
    // Progress of a local package counts unpacked bytes, so its total is the sum of the two
    // databases and not the size of the zip.
    const qint64 total = ecoles.size() + voirie.size();
    QCOMPARE(events.progress.last(), qMakePair(total, total));
    QCOMPARE(readFile(folder() + "/Ecoles.sqlite"), ecoles);
    m_manager->removeDownload(data);
    // The marker in the offline folder has the same file name and is removed, as the last check
    // shows; the source zip in the documents root stays.
    QVERIFY(QFileInfo::exists(local));
    QVERIFY(QFileInfo::exists(folder() + "/Ecoles.sqlite"));
    QVERIFY(!m_manager->isOfflineDataDownloaded(data));
}

void TestOfflineDataManager::openDatabaseIsReleasedBeforeItIsReplaced()
{
    ConnectionPool* pool = ConnectionPool::getInstance();
    // In this mode the pool keeps its databases in the offline folder, which the path comparison
    // below confirms. Without it the package would replace a file that the pool does not have
    // open.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    const QString path = pool->syncDatabasePath(QStringLiteral("Ecoles"));
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(makeDatabase(QStringLiteral("ancienne")));
    }
    ConnectionPtr before = pool->getConnection(QStringLiteral("Ecoles"));
    QVERIFY(before && before->connected());

    m_server->setFile("/demo/offline/new.zip", makeZip({{"Ecoles.sqlite", makeDatabase(QStringLiteral("nouvelle"))}}));
    const OfflineDataPtr data = package(OfflineDataType::DATA, url("/demo/offline/new.zip"));
    PackageEvents events(data);
    QVERIFY(run(data, events));
    QCOMPARE(events.completed, 1);
    // The connection taken before the installation was closed by it. Code that keeps a connection
    // across an installation has to ask the pool for a new one.
    QVERIFY(before->isClosed());
    // The switch may end on a later turn of the event loop, after the package has reported
    // completion, so this waits before asking for a connection.
    QTRY_VERIFY(!pool->isSwitching());
    ConnectionPtr after = pool->getConnection(QStringLiteral("Ecoles"));
    QVERIFY(after != before && after->connected());
    QSqlQuery q(after->database());
    // Reading the value proves that the new connection sees the replaced file and not the old
    // content.
    QVERIFY(q.exec(QStringLiteral("SELECT v FROM t")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("nouvelle"));
}

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// below for the program to link.
QTEST_MAIN(TestOfflineDataManager)
#include "tst_OfflineDataManager.moc"
