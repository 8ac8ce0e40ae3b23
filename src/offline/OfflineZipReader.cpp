/*
 * Opens a zip read-only through libzip and copies its entries to files, holding each one to the
 * size the zip declares for it. A successful open comes first; without it the queries answer zero
 * or an empty name, and extract skips. The reader owns a single libzip handle, which close, a new
 * open or the destructor releases. Extraction gathers any failure in one place, closes both ends,
 * and only then reports.
 */
#include "offline/OfflineZipReader.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <limits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
constexpr qint64 CHUNK = 64 * 1024;
// Syncing every small file costs more than it protects: only the large ones,
// the databases, are synced before they replace the installed files.
constexpr qint64 SYNC_FROM_BYTES = 256 * 1024;
// The length is given because the sixteenth byte is a NUL, at which a plain C string would stop.
const QByteArray SQLITE_HEADER("SQLite format 3\0", 16);

// The flush hands QFile's own buffer to the system; without it fsync would miss the bytes still
// held there. Outside Unix only the flush is done.
bool syncToDisk(QFile& file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}
}

OfflineZipReader::~OfflineZipReader()
{
    close();
}

// Drops the zip opened before, so one reader can serve several files, and after a failure none is
// open. libzip reports only a number here, which has to be wrapped in a zip_error_t to obtain its
// text.
bool OfflineZipReader::open(const QString& path, QString* error)
{
    close();
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        zip_error_t failure;
        zip_error_init_with_code(&failure, code);
        if (error)
            *error = QString::fromUtf8(zip_error_strerror(&failure));
        zip_error_fini(&failure);
        return false;
    }
    return true;
}

// Discarding frees the handle without writing anything back to the zip. The pointer is cleared
// because open and the destructor both come through here.
void OfflineZipReader::close()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
}

int OfflineZipReader::entryCount() const
{
    if (!m_zip)
        return 0;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(count);
}

// libzip converts the name to UTF-8 with this flag. An unknown index gives an empty name, which
// isSafeEntryName refuses.
QString OfflineZipReader::entryName(int index) const
{
    const char* name = m_zip ? zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

// libzip marks which fields it could fill, hence the test of the valid bits. The size is unsigned
// there, so it is capped to keep it from turning negative.
qint64 OfflineZipReader::entrySize(int index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!m_zip || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return stat.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                         : qint64(stat.size);
}

qint64 OfflineZipReader::bytesToWrite() const
{
    qint64 total = 0;
    for (int i = 0; i < entryCount(); ++i)
        if (isSafeEntryName(entryName(i)))
            total = qMin(total + entrySize(i), std::numeric_limits<qint64>::max() / 2);
    return total;
}

bool OfflineZipReader::isFolderOrEmpty(int index) const
{
    // An entry of unknown size counts as empty here, so extract skips it.
    return entryName(index).endsWith(QLatin1Char('/')) || entrySize(index) <= 0;
}

bool OfflineZipReader::isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    // "C:name" is a drive path on some systems.
    return !(name.size() >= 2 && name.at(1) == QLatin1Char(':'));
}

OfflineZipReader::Outcome OfflineZipReader::extract(int index, const QString& folder, QString* problem,
                                                    QString* detail, bool* isDatabase,
                                                    const std::atomic<bool>* cancel)
{
    // With no zip open the name is empty, so the null handle never reaches zip_fopen_index.
    const QString name = entryName(index);
    if (!isSafeEntryName(name) || isFolderOrEmpty(index))
        return Outcome::Skipped;
    const qint64 declared = entrySize(index);
    QString failure;
    QString why;
    zip_file_t* entry = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!entry) {
        failure = QStringLiteral("l'entrée %1 est illisible").arg(name);
        why = QString::fromUtf8(zip_strerror(m_zip));
    }
    QFile out(QDir(folder).filePath(name));
    // NewOnly fails on an existing file, so a second entry of the same name cannot overwrite the
    // first.
    if (entry && !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        failure = QStringLiteral("l'entrée %1 ne peut pas être écrite").arg(name);
        why = out.errorString();
    }
    if (failure.isEmpty()) {
        QByteArray buffer(CHUNK, Qt::Uninitialized);
        qint64 written = 0;
        for (;;) {
            if (cancel && cancel->load()) {
                failure = QStringLiteral("décompression interrompue");
                break;
            }
            // One byte more than declared is enough to tell a lie.
            const qint64 wanted = qMin<qint64>(buffer.size(), declared - written + 1);
            // For 100000 declared bytes the reads ask for 65536, then 34465. If 34464 arrive, one
            // last read of 1 byte finds the end; if 34465 arrive, the total passes the declared
            // size and the entry fails before that chunk is written.
            const zip_int64_t read = zip_fread(entry, buffer.data(), zip_uint64_t(wanted));
            if (read < 0) {
                failure = QStringLiteral("l'entrée %1 est endommagée").arg(name);
                why = QString::fromUtf8(zip_file_strerror(entry));
                break;
            }
            if (read == 0)
                break;
            // Only the first chunk is looked at. Nothing is set when no byte was read, so the
            // caller gives the flag its starting value.
            if (written == 0 && isDatabase)
                *isDatabase = QByteArray::fromRawData(buffer.constData(), int(read)).startsWith(SQLITE_HEADER);
            written += read;
            // More than the zip declares: a damaged or hostile entry.
            if (written > declared) {
                failure = QStringLiteral("l'entrée %1 dépasse sa taille déclarée").arg(name);
                break;
            }
            if (out.write(buffer.constData(), read) != read) {
                failure = QStringLiteral("l'entrée %1 ne peut pas être écrite").arg(name);
                why = out.errorString();
                break;
            }
        }
        if (failure.isEmpty() && written != declared)
            failure = QStringLiteral("l'entrée %1 est incomplète").arg(name);
        if (failure.isEmpty() && written >= SYNC_FROM_BYTES && !syncToDisk(out)) {
            failure = QStringLiteral("l'entrée %1 ne peut pas être écrite").arg(name);
            why = out.errorString();
        }
        out.close();
        // Small entries are not flushed earlier, so a full disk may show only when close empties
        // the buffer; the error is therefore read after it.
        if (failure.isEmpty() && out.error() != QFileDevice::NoError) {
            failure = QStringLiteral("l'entrée %1 ne peut pas être écrite").arg(name);
            why = out.errorString();
        }
    }
    if (entry)
        zip_fclose(entry);
    if (failure.isEmpty())
        return Outcome::Written;
    if (problem)
        *problem = failure;
    if (detail)
        *detail = why;
    return Outcome::Failed;
}
