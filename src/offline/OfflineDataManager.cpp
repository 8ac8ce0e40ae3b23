/*
 * Runs one package download at a time, from address to installed files. Each pass of nextStep()
 * picks an address, and stream() writes the reply to a file: a zip then goes through unpacking,
 * staging and installation, while a tile file goes straight to its place and leads to the next
 * address. Success and failure both pass through cancelDownload(), which frees what the run held
 * before listeners are told. The run number ties asynchronous callbacks to their download: a
 * callback that finds another number does nothing.
 */
#include "offline/OfflineDataManager.h"

#include "offline/OfflinePackageUnpacker.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/LoaderNetwork.h"
#include "protocol/net/ProgressEvent.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StorageEnvironment.h"
#include "storage/sql/TableStructure.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace {
const char* const BASE = "OfflineDataManager";

// One probe slot shared by the setter, freeSpace() and unpack(). While it is empty, the free space
// comes from QStorageInfo.
OfflineDataManager::FreeSpaceProbe& freeSpaceProbe()
{
    static OfflineDataManager::FreeSpaceProbe probe;
    return probe;
}

QString bytesText(qint64 bytes)
{
    return QLocale(QLocale::French).formattedDataSize(bytes);
}

// The explicit length keeps the closing zero byte, which belongs to the 16 bytes compared.
const QByteArray SQLITE_HEADER("SQLite format 3\0", 16);

// EMPTY alone makes a package count as absent; with the three other values the existing file is
// enough.
enum class Contents { NOT_A_DATABASE, UNREADABLE, EMPTY, ROWS };

// Whether the database at `path` still holds a row in any of its tables. Read
// through a read-only connection closed at once, so the file is never held
// and never created; one "LIMIT 1" per table keeps it cheap on the GUI thread.
Contents databaseContents(const QString& path)
{
    QFile file(path);
    // A file shorter than the header, such as the zero-byte marker written by zipComplete(), also
    // ends here and so still counts as present.
    if (!file.open(QIODevice::ReadOnly) || file.read(SQLITE_HEADER.size()) != SQLITE_HEADER)
        return Contents::NOT_A_DATABASE;
    file.close();
    static std::atomic<quint64> serial = 0;
    // Qt replaces a connection registered again under the same name, so each call takes a new
    // number.
    const QString name = QStringLiteral("OfflineDataManager-contents-%1").arg(++serial);
    // Stands if the open or the table listing fails, so a database that can't be read is not taken
    // for an emptied one.
    Contents contents = Contents::UNREADABLE;
    {
        // The enclosing block destroys the connection object and its queries before
        // removeDatabase(), which Qt requires to be called with no user of the connection left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QStringList tables;
            QSqlQuery query(db);
            if (query.exec(QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
                while (query.next())
                    tables << query.value(0).toString();
                // Holds until a table shows a row; a database without tables stays EMPTY.
                contents = Contents::EMPTY;
            }
            // The first row found settles the answer. With tables a (empty), b (one row) and c,
            // the loop stops at b and c is not queried.
            for (const QString& table : std::as_const(tables)) {
                QSqlQuery row(db);
                if (!row.exec(QStringLiteral("SELECT 1 FROM ") + TableStructure::quoteIdentifier(table)
                              + QStringLiteral(" LIMIT 1"))) {
                    contents = Contents::UNREADABLE;
                    break;
                }
                if (row.next()) {
                    contents = Contents::ROWS;
                    break;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (contents == Contents::UNREADABLE)
        DebugLogger::warn(QStringLiteral("Contenu illisible, présence jugée sur le fichier seul : ") + path, BASE,
                          "databaseContents");
    return contents;
}
}

void OfflineDataManager::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    freeSpaceProbe() = std::move(probe);
}

// A result of -1 means the space is unknown; stream() then skips its check instead of refusing the
// download.
qint64 OfflineDataManager::freeSpace(const QString& path)
{
    if (freeSpaceProbe())
        return freeSpaceProbe()(path);
    const QStorageInfo storage(path);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

OfflineDataManager::OfflineDataManager(QObject* parent) : QObject(parent) {}

OfflineDataManager::~OfflineDataManager()
{
    // A tile file still being written is deleted with the manager, so no partial file is left to
    // pass for a package.
    cancelDownload(true);
}

QString OfflineDataManager::offlineDataRepository()
{
    QString folder = StorageEnvironment::documentsRoot();
    if (!PersistorBase::PREFIX_APPNAME.isEmpty())
        folder += QLatin1Char('/') + PersistorBase::PREFIX_APPNAME;
    folder += QLatin1Char('/') + OFFLINE_FOLDER;
    QDir().mkpath(folder);
    return folder;
}

QString OfflineDataManager::getFilePathForUrl(const QString& url)
{
    if (url.isEmpty())
        return QString();
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    // These names could point outside the offline folder or be cut short by the file system; the
    // backslash is a separator on Windows.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QString();
    return offlineDataRepository() + QLatin1Char('/') + name;
}

bool OfflineDataManager::isOfflineDataDownloaded(const OfflineDataPtr& data) const
{
    if (!data)
        return false;
    const QString folder = offlineDataRepository();
    // The marker is common to all DATA packages, so installing one of them makes
    // isOfflineDataDownloaded() true for the others as well.
    if (data->type == OfflineDataType::DATA)
        return QFileInfo::exists(folder + QLatin1Char('/') + OfflineData::APPLICATION_ZIP);
    // Other types are judged by their first address alone; the files of later addresses are not
    // looked at.
    const QString first = getFilePathForUrl(data->datas.value(0));
    if (first.isEmpty())
        return false;
    const QFileInfo file(first);
    if (!file.exists())
        return false;
    // 4999 bytes count as missing, 5000 as present.
    if (data->type == OfflineDataType::TILES && file.size() < MIN_TILES_FILE_SIZE)
        return false;
    // A database emptied from the storage management keeps its file (and
    // its size, tables and indexes left): what the package brought is gone.
    return databaseContents(first) != Contents::EMPTY;
}

void OfflineDataManager::downloadOfflineData(const OfflineDataPtr& data)
{
    // A request made while a download runs is dropped without any event; callers can ask
    // isDownloading() first.
    if (m_current || !data)
        return;
    m_current = data;
    m_urlIndex = 0;
    ++m_run;
    nextStep();
}

void OfflineDataManager::nextStep()
{
    const OfflineDataPtr data = m_current;
    if (!data)
        return;
    // A local package has no transfer: its zip goes straight to unpacking. The index set to 1
    // records that this has begun, so another pass does nothing.
    if (data->isLocal()) {
        if (m_urlIndex > 0)
            return;
        m_urlIndex = 1;
        unpack(data->localFile);
        return;
    }
    QString url;
    if (data->type == OfflineDataType::DATA)
        url = m_urlIndex == 0 ? data->zip : QString();
    else if (data->type == OfflineDataType::SELECTION)
        url = m_urlIndex == 0 ? data->datas.value(0) : QString();
    else
        url = data->datas.value(m_urlIndex);
    // value() gives an empty string past the end of the list, which is how a tile run stops: with
    // three addresses, indexes 0 to 2 are downloaded and index 3 completes the package.
    if (url.isEmpty()) {
        completeWithoutZip();
        return;
    }
    QString problem;
    if (!acceptsUrl(url, &problem)) {
        fail(problem);
        return;
    }
    if (data->type == OfflineDataType::TILES) {
        if (getFilePathForUrl(url).isEmpty()) {
            DebugLogger::error(QStringLiteral("Nom de fichier invalide pour l'adresse: ") + url, BASE, "nextStep");
            // A tile address without a usable file name is logged and skipped; the package goes on
            // with the next one.
            ++m_urlIndex;
            nextStep();
            return;
        }
        startTile(url);
        return;
    }
    startZip(url);
}

bool OfflineDataManager::acceptsUrl(const QString& url, QString* problem) const
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty()) {
        *problem = QStringLiteral("adresse refusée (http ou https seulement) : ") + url;
        return false;
    }
    return true;
}

QString OfflineDataManager::transferProblem(QNetworkReply* reply, qint64 received)
{
    // The user reads a French sentence; the network layer's words go to the log.
    const int status = LoaderNetwork::httpStatus(reply);
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        DebugLogger::warn(LoaderNetwork::describe(reply), BASE, "transferProblem");
        return LoaderNetwork::userText(reply);
    }
    // Without an announced length there is nothing to compare and the transfer is accepted. With
    // 1000 bytes announced and 900 received it is reported as incomplete.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != received)
        return QStringLiteral("téléchargement incomplet (%1 octets reçus sur %2 annoncés)")
            .arg(received)
            .arg(announced.toLongLong());
    return QString();
}

void OfflineDataManager::dispatchProgress(qint64 loaded, qint64 total)
{
    if (!m_current)
        return;
    ProgressEvent progress(ProgressEvent::PROGRESS, loaded, total);
    m_current->dispatchEvent(progress);
}

void OfflineDataManager::startZip(const QString& url)
{
    // Qt replaces the X's to make the name unique and deletes the file with its object. The member
    // therefore has to live until the unpacker has finished reading.
    m_zipFile = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("orvik-package-XXXXXX.zip")));
    if (!m_zipFile->open()) {
        DebugLogger::error(m_zipFile->errorString(), BASE, "startZip");
        fail(QStringLiteral("fichier temporaire impossible à créer"));
        return;
    }
    stream(url, m_zipFile.get(), [this] {
        // The unpacker is given the file by name, so bytes still in this object's buffer must be
        // written out first.
        if (!m_zipFile->flush()) {
            DebugLogger::error(m_zipFile->errorString(), BASE, "startZip");
            fail(QStringLiteral("écriture impossible"));
            return;
        }
        unpack(m_zipFile->fileName());
    });
}

void OfflineDataManager::stream(const QString& url, QFile* out, std::function<void()> done)
{
    // Counted per file, since each tile's length is checked on its own.
    m_received = 0;
    QNetworkReply* reply = LoaderNetwork::manager()->get(LoaderNetwork::request(QUrl(url)));
    m_reply = reply;
    const quint64 run = m_run;
    const QString folder = QFileInfo(out->fileName()).absolutePath();
    // Every handler drops what a cancelled or ended run still delivers.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, run, folder] {
        if (run != m_run)
            return;
        // The room is checked when the headers arrive, so an oversized download can stop before
        // its body fills the disk. This compares the size of the transfer; unpacking gets its own
        // probe for the unpacked files.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 free = freeSpace(folder);
        if (announced.isValid() && free >= 0 && announced.toLongLong() > free)
            fail(QStringLiteral("espace disque insuffisant"), false,
                 NO_ROOM_MESSAGE.arg(bytesText(announced.toLongLong()), bytesText(free)));
    });
    // Returns false once it has ended the download through fail(), so that the finished handler
    // stops there too. A short write, as on a full disk, counts as a failure.
    auto append = [this, reply, out] {
        const QByteArray bytes = reply->readAll();
        m_received += bytes.size();
        if (out->write(bytes) != bytes.size()) {
            DebugLogger::error(out->errorString(), BASE, "stream");
            fail(QStringLiteral("écriture impossible"));
            return false;
        }
        return true;
    };
    connect(reply, &QNetworkReply::readyRead, this, [this, run, append] {
        if (run == m_run)
            append();
    });
    // Qt reports a total of -1 when the length is unknown; it is passed on as it is and the row
    // then shows bytes instead of a percentage.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, run](qint64 loaded, qint64 total) {
        if (run == m_run)
            dispatchProgress(loaded, total);
    });
    // The errors are not ignored, so the connection isn't accepted. Failing here gives the user
    // the certificate's problem, and the reply's later signals belong to an ended run.
    connect(reply, &QNetworkReply::sslErrors, this, [this, run](const QList<QSslError>& errors) {
        if (run == m_run)
            fail(LoaderNetwork::sslErrorText(errors), true);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, run, append, done] {
        // The last append() collects bytes that arrived since the previous readyRead; without it
        // the length check could compare too small a count.
        if (!LoaderNetwork::takeFinished(m_reply, reply) || run != m_run || !append())
            return;
        const QString problem = transferProblem(reply, m_received);
        if (!problem.isEmpty()) {
            fail(problem);
            return;
        }
        done();
    });
}

void OfflineDataManager::unpack(const QString& path)
{
    // The worker reads the free space through a copy of the probe.
    OfflinePackageUnpacker::FreeSpace free = [probe = freeSpaceProbe()](const QString& folder) -> qint64 {
        if (probe)
            return probe(folder);
        const QStorageInfo storage(folder);
        return storage.isValid() ? storage.bytesAvailable() : -1;
    };
    const QString folder = offlineDataRepository();
    // What an unpacking cut short by the end of the process left behind.
    QDir parent(QFileInfo(folder).absolutePath());
    // The folder names begin with a dot, so QDir::Hidden is needed to list them. This runs before
    // the new unpacker exists, so its own staging folder isn't touched.
    for (const QString& stale : parent.entryList({QStringLiteral(".offline-unpack-*")}, QDir::Dirs | QDir::Hidden))
        QDir(parent.filePath(stale)).removeRecursively();
    m_unpacker = std::make_unique<OfflinePackageUnpacker>(path, folder, std::move(free));
    const quint64 run = m_run;
    connect(m_unpacker.get(), &OfflinePackageUnpacker::progress, this, [this, run](qint64 written, qint64 total) {
        // A local package has no transfer: its unpacking is its progress.
        if (run == m_run && m_current && m_current->isLocal())
            dispatchProgress(written, total);
    });
    // cancelDownload() destroys the unpacker, which unpacked() reads. The run test keeps a late
    // signal from getting that far.
    connect(m_unpacker.get(), &OfflinePackageUnpacker::finished, this, [this, run] {
        if (run == m_run)
            unpacked();
    });
    m_unpacker->start();
}

void OfflineDataManager::unpacked()
{
    // A copy: ending the download takes the unpacker with it.
    const OfflinePackageUnpacker::Outcome outcome = m_unpacker->outcome();
    for (const QString& name : outcome.refusedNames)
        DebugLogger::error(QStringLiteral("Entrée refusée : ") + name, BASE, "unpacked");
    if (!outcome.ok) {
        if (!outcome.detail.isEmpty())
            DebugLogger::error(QStringLiteral("Erreur : ") + outcome.detail, BASE, "unpacked");
        fail(outcome.problem, false,
             outcome.noRoom ? NO_ROOM_MESSAGE.arg(bytesText(outcome.needed), bytesText(outcome.available)) : QString());
        return;
    }
    QString problem;
    // The installed files are touched from here on, after the whole unpacking succeeded.
    if (!installStaged(&problem)) {
        fail(problem);
        return;
    }
    zipComplete();
}

// Works file by file: the old file goes to the aside folder, then the staged one takes its name.
// Each move done is recorded, so a failure on a later file can take back the earlier ones.
bool OfflineDataManager::installStaged(QString* problem)
{
    const OfflinePackageUnpacker::Outcome& outcome = m_unpacker->outcome();
    const QDir folder(offlineDataRepository());
    const QDir staged(m_unpacker->stagedFolder());
    const QDir aside(m_unpacker->asideFolder());
    auto move = [](const QString& from, const QString& to, std::error_code& error) {
        // Unlike QFile::rename, this doesn't fall back to copying when a rename fails, so no
        // half-copied file can appear under the target name.
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                                std::filesystem::path(QFile::encodeName(to).toStdString()), error);
        return !error;
    };
    // What was done, undone in reverse order on a failure.
    struct Step {
        QString from;
        QString to;
    };
    // Replacing a.db that has a -wal file records three steps: a.db aside, a.db-wal aside, staged
    // a.db into place. If the next file fails, they are undone from the third to the first.
    QList<Step> done;
    std::error_code error;
    QString failedName;
    for (const QString& name : outcome.files) {
        const QString target = folder.filePath(name);
        const bool isDatabase = outcome.databases.contains(name);
        // A connection left open could keep using the file set aside, or block its move on
        // Windows. cancelDownload() reopens the connections, after a success as after a failure.
        if (isDatabase && QFileInfo::exists(target))
            releaseDatabaseAt(target);
        // A database's journal belongs to the file it replaces.
        QStringList replaced{name};
        if (isDatabase)
            replaced << name + QStringLiteral("-journal") << name + QStringLiteral("-wal") << name + QStringLiteral("-shm");
        for (const QString& old : std::as_const(replaced)) {
            const QString path = folder.filePath(old);
            // exists() follows links and is false for a broken one, which still occupies the name;
            // hence the second test.
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                continue;
            // Leaving the loop with `error` set also skips the staged file's move below, and the
            // file's name is kept for the message.
            if (!move(path, aside.filePath(old), error))
                break;
            done << Step{path, aside.filePath(old)};
        }
        if (!error && move(staged.filePath(name), target, error))
            done << Step{staged.filePath(name), target};
        if (error) {
            failedName = name;
            break;
        }
    }
    if (!error)
        return true;
    *problem = QStringLiteral("installation impossible de %1").arg(failedName);
    DebugLogger::error(QStringLiteral("Erreur : ") + QString::fromStdString(error.message()), BASE, "installStaged");
    // The reverse order frees a name of its new file before the old one returns to it. A step that
    // can't be undone is logged and the others are still tried.
    for (auto step = done.crbegin(); step != done.crend(); ++step) {
        std::error_code undo;
        if (!move(step->to, step->from, undo))
            DebugLogger::error(QStringLiteral("Erreur : ") + QString::fromStdString(undo.message()), BASE,
                               "installStaged");
    }
    return false;
}

void OfflineDataManager::zipComplete()
{
    // This copy keeps the package reachable after cancelDownload() clears m_current.
    const OfflineDataPtr data = m_current;
    // The marker comes first, so that a listener of "complete" finds the package present.
    const QString marker = data->type == OfflineDataType::DATA
        ? offlineDataRepository() + QLatin1Char('/') + OfflineData::APPLICATION_ZIP
        : getFilePathForUrl(data->datas.value(0));
    // A file the zip itself brought under this name is left alone; otherwise an empty one is
    // created, which is enough for isOfflineDataDownloaded() to find a DATA package.
    if (!marker.isEmpty() && !QFileInfo::exists(marker)) {
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly))
            DebugLogger::error(QStringLiteral("Erreur : ") + file.errorString(), BASE, "zipComplete");
    }
    // The run ends before the events go out. A listener can thus start the next download at once,
    // which downloadOfflineData() would ignore while m_current is set.
    cancelDownload(false);
    data->setState(OfflineDataState::DOWNLOADED);
    Event complete(OfflineData::COMPLETE);
    data->dispatchEvent(complete);
}

// Ends a run that has no address left, such as after the last tile. No marker is written, since
// the tile files themselves show the package is present.
void OfflineDataManager::completeWithoutZip()
{
    const OfflineDataPtr data = m_current;
    cancelDownload(false);
    data->setState(OfflineDataState::DOWNLOADED);
    Event complete(OfflineData::COMPLETE);
    data->dispatchEvent(complete);
}

void OfflineDataManager::startTile(const QString& url)
{
    const QString target = getFilePathForUrl(url);
    // Writing through a link would overwrite the file it points to, so the link itself is removed
    // first.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        QFile::remove(target);
    m_tileFile.setFileName(target);
    if (!m_tileFile.open(QIODevice::WriteOnly)) {
        const QString error = m_tileFile.errorString();
        fail(error, false, QStringLiteral("Impossible de télécharger le fichier : ") + error);
        return;
    }
    stream(url, &m_tileFile, [this] {
        // cancelDownload() deletes a tile file that is still open; closing it here keeps a
        // finished tile out of a later cancel's reach.
        m_tileFile.close();
        ++m_urlIndex;
        nextStep();
    });
}

void OfflineDataManager::fail(const QString& text, bool security, const QString& userText)
{
    // Taken first, because cancelDownload() clears m_current and the message and event below still
    // need the package.
    const OfflineDataPtr data = m_current;
    if (!security)
        DebugLogger::error(QStringLiteral("Erreur lors du téléchargement du fichier: ") + text, BASE, "fail");
    if (m_tileFile.isOpen() || m_tileFile.exists()) {
        m_tileFile.close();
        if (m_tileFile.exists() && !m_tileFile.remove())
            DebugLogger::error(QStringLiteral("Erreur lors de la suppression du fichier: ") + m_tileFile.errorString(),
                               BASE, "fail");
    }
    cancelDownload(false);
    if (!data)
        return;
    // The screen that asked may be gone: the user hears of it all the same.
    VyAlert::info(userText.isEmpty() ? DOWNLOAD_FAILED_MESSAGE.arg(data->label, text) : userText);
    // The event carries the technical text even when the user was shown another sentence.
    LoaderEvent failed(security ? LoaderEvent::SECURITY_ERROR_EVENT : LoaderEvent::IO_ERROR_EVENT, text);
    data->dispatchEvent(failed);
}

// The common ending of a success, a failure and a cancel; it can also be called with nothing
// running. `deleteFile` concerns a tile file still open: the temporary zip and the staging folder
// go in every case.
void OfflineDataManager::cancelDownload(bool deleteFile)
{
    // Comes first, so that any signal set off by the steps below already belongs to an old run.
    ++m_run;
    LoaderNetwork::abandon(m_reply, this);
    if (m_tileFile.isOpen()) {
        m_tileFile.close();
        if (deleteFile && !m_tileFile.remove())
            DebugLogger::error(QStringLiteral("Erreur lors de la suppression du fichier: ") + m_tileFile.errorString(),
                               BASE, "cancelDownload");
    }
    // With the name cleared, fail() in a later zip run can't find and delete a tile file of this
    // run.
    m_tileFile.setFileName(QString());
    // Waits for the worker and removes the staging folder, before the zip it reads goes.
    m_unpacker.reset();
    m_zipFile.reset();
    reopenReleasedDatabases();
    m_current.reset();
}

void OfflineDataManager::releaseDatabaseAt(const QString& path)
{
    // Remembered across files: one package can replace several databases, and they are reopened
    // together at the end of the run.
    if (ConnectionPool::getInstance()->releaseConnectionsOnFile(path))
        m_releasedDatabases = true;
}

void OfflineDataManager::reopenReleasedDatabases()
{
    // Reads and clears the flag in one step, so runs that released nothing leave the pool alone.
    if (!std::exchange(m_releasedDatabases, false))
        return;
    ConnectionPool::getInstance()->reopenReleasedConnections();
}

// Deletes the files that isOfflineDataDownloaded() looks for, without changing the package's state
// or dispatching an event. For a DATA package the shared marker goes, so the other DATA packages
// then count as absent too.
void OfflineDataManager::removeDownload(const OfflineDataPtr& data)
{
    if (!data)
        return;
    auto remove = [](const QString& path) {
        // Covers addresses without a usable name and files already gone; a broken link is still
        // removed.
        if (path.isEmpty() || !(QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
            return;
        QFile file(path);
        if (!file.remove())
            DebugLogger::error(QStringLiteral("Impossible de supprimer le fichier: ") + file.errorString(), BASE,
                               "removeDownload");
    };
    if (data->type == OfflineDataType::DATA)
        remove(offlineDataRepository() + QLatin1Char('/') + OfflineData::APPLICATION_ZIP);
    for (const QString& url : std::as_const(data->datas))
        remove(getFilePathForUrl(url));
}
