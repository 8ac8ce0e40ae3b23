/*
 * Judges a package archive by its directory, extracts it into a temporary folder and runs an
 * integrity check on the databases it wrote. start() makes the folder on the caller's thread, then
 * run() goes through the checks, the extraction and the database checks on a worker thread and
 * leaves at the first problem. The result gathers in m_outcome, which the worker writes without a
 * lock, so readers have to wait for `finished`. m_cancel is atomic because the destructor sets it
 * while the worker reads it; a cancelled run ends with ok false and possibly no problem text.
 */
#include "offline/OfflinePackageUnpacker.h"

#include "offline/OfflineZipReader.h"
#include "storage/sql/ConnectionPool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

namespace {
// Progress is told at most this often.
constexpr qint64 PROGRESS_EVERY_MS = 50;
const QString STAGED = QStringLiteral("new");
const QString ASIDE = QStringLiteral("old");

QString bytesText(qint64 bytes)
{
    return QLocale(QLocale::French).formattedDataSize(bytes);
}

// SQLite progress handler: a non-zero return interrupts the running statement, which then ends
// with an error instead of SQLITE_DONE.
int stopWhenCancelled(void* flag)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}
}

OfflinePackageUnpacker::OfflinePackageUnpacker(const QString& zipPath, const QString& targetFolder,
                                               FreeSpace freeSpace, QObject* parent)
    : QObject(parent), m_zipPath(zipPath), m_targetFolder(targetFolder), m_freeSpace(std::move(freeSpace))
{
}

OfflinePackageUnpacker::~OfflinePackageUnpacker()
{
    // Set before the wait, which would otherwise last until the whole package is unpacked. The
    // worker has ended by the time m_staging is destroyed, so it does not write into a folder
    // being deleted.
    m_cancel = true;
    if (m_thread)
        m_thread->wait();
}

QString OfflinePackageUnpacker::stagedFolder() const
{
    return m_staging ? m_staging->filePath(STAGED) : QString();
}

QString OfflinePackageUnpacker::asideFolder() const
{
    return m_staging ? m_staging->filePath(ASIDE) : QString();
}

void OfflinePackageUnpacker::start()
{
    // Beside the offline folder, on the same disk, so that the files move into place by renaming.
    const QString parent = QFileInfo(m_targetFolder).absolutePath();
    m_staging = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/.offline-unpack-XXXXXX"));
    if (!m_staging->isValid() || !QDir(m_staging->path()).mkdir(STAGED) || !QDir(m_staging->path()).mkdir(ASIDE)) {
        m_outcome.problem = QStringLiteral("dossier de décompression impossible à créer");
        m_outcome.detail = m_staging->errorString();
        // Queued, so that `finished` comes after start() has returned. run() is not reached and ok
        // stays false.
        QMetaObject::invokeMethod(this, &OfflinePackageUnpacker::finished, Qt::QueuedConnection);
        return;
    }
    // The lambda runs on the worker, so both signals are emitted from there. Each return of run(),
    // refusal or success, is followed by `finished`.
    m_thread.reset(QThread::create([this] {
        run();
        emit finished();
    }));
    m_thread->start();
}

void OfflinePackageUnpacker::run()
{
    Outcome& out = m_outcome;
    OfflineZipReader reader;
    QString error;
    if (!reader.open(m_zipPath, &error)) {
        out.problem = QStringLiteral("archive illisible");
        out.detail = error;
        return;
    }
    const int count = reader.entryCount();
    if (count > OfflineZipReader::MAX_ENTRIES) {
        out.problem = QStringLiteral("l'archive compte %1 entrées, plus qu'un paquet n'en contient").arg(count);
        return;
    }
    // Names are judged before anything is written: one bad name refuses the package.
    QSet<QString> names;
    for (int i = 0; i < count; ++i) {
        const QString name = reader.entryName(i);
        if (reader.isFolderOrEmpty(i))
            continue;
        // Two entries cannot share one staged file, so a repeated name is refused too. The loop
        // goes on after a refusal: refusedNames lists them all, while the message quotes the
        // first.
        if (!OfflineZipReader::isSafeEntryName(name) || names.contains(name))
            out.refusedNames << name;
        names.insert(name);
    }
    if (!out.refusedNames.isEmpty()) {
        out.problem = QStringLiteral("entrée refusée : ") + out.refusedNames.first();
        return;
    }
    const qint64 total = reader.bytesToWrite();
    const qint64 packed = QFileInfo(m_zipPath).size();
    // Below the floor the ratio does not matter. The division drops the fraction, so 1 000 000
    // bytes out of 3 000 count as 333, and qMax keeps an archive of size 0 from dividing by zero.
    if (total > OfflineZipReader::EXPANSION_FLOOR
        && total / qMax<qint64>(packed, 1) > OfflineZipReader::MAX_EXPANSION_RATIO) {
        out.problem = QStringLiteral("archive suspecte : %1 une fois décompressée pour %2")
                          .arg(bytesText(total), bytesText(packed));
        return;
    }
    // -1 stands for unknown room: without a callback, or with a negative answer from it, the test
    // is passed over.
    const qint64 free = m_freeSpace ? m_freeSpace(m_targetFolder) : -1;
    if (free >= 0 && total > free) {
        out.problem = QStringLiteral("espace disque insuffisant");
        out.noRoom = true;
        out.needed = total;
        out.available = free;
        return;
    }

    const QString staged = stagedFolder();
    qint64 written = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    for (int i = 0; i < count; ++i) {
        if (m_cancel)
            return;
        bool isDatabase = false;
        // extract receives the addresses of problem and detail, so nothing more is filled in here
        // when it fails.
        const auto result = reader.extract(i, staged, &out.problem, &out.detail, &isDatabase, &m_cancel);
        if (result == OfflineZipReader::Outcome::Failed)
            return;
        if (result == OfflineZipReader::Outcome::Skipped)
            continue;
        const QString name = reader.entryName(i);
        out.files << name;
        // Either sign is enough to have the file checked below: what extract reported, or the
        // suffix in any letter case.
        if (isDatabase || name.endsWith(ConnectionPool::FILE_SUFFIX, Qt::CaseInsensitive))
            out.databases << name;
        written += reader.entrySize(i);
        if (sinceProgress.elapsed() >= PROGRESS_EVERY_MS) {
            emit progress(written, total);
            sinceProgress.restart();
        }
    }
    // Outside the time limit, so that the final figure is told even when the last entries fell
    // within 50 ms of the previous signal.
    emit progress(written, total);

    for (const QString& name : std::as_const(out.databases)) {
        if (m_cancel)
            return;
        const QString why = databaseProblem(QDir(staged).filePath(name), &m_cancel);
        if (!why.isEmpty()) {
            out.problem = QStringLiteral("la base %1 est endommagée").arg(name);
            out.detail = why;
            return;
        }
    }
    // A cancel that arrives after the last check must not pass for success.
    out.ok = !m_cancel;
}

QString OfflinePackageUnpacker::databaseProblem(const QString& path, const std::atomic<bool>* cancel)
{
    sqlite3* db = nullptr;
    // Read-write without creating, so that a database in WAL mode opens as well.
    int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QString problem;
    if (code != SQLITE_OK) {
        // SQLite can return a handle even when opening fails; it carries the message and still has
        // to be closed. Without a handle the code alone gives the text.
        problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        sqlite3_close(db);
        return problem;
    }
    if (cancel)
        sqlite3_progress_handler(db, 1000, stopWhenCancelled, const_cast<std::atomic<bool>*>(cancel));
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    QStringList report;
    if (code == SQLITE_OK) {
        // A sound database gives the single row "ok", a damaged one a row per problem. Three are
        // kept for the message, but the loop reads on so that the final code tells whether the
        // check reached its end.
        while ((code = sqlite3_step(statement)) == SQLITE_ROW)
            if (report.size() < 3)
                report << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    // Also covers a failed prepare and a cancelled check. The text belongs to the connection, so
    // it is copied before the close.
    if (code != SQLITE_DONE)
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    else if (report != QStringList{QStringLiteral("ok")})
        problem = report.join(QStringLiteral("; "));
    // Finalized first: sqlite3_close refuses a connection that still has a statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return problem;
}
