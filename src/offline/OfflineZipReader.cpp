#include "offline/OfflineZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

namespace {
constexpr qint64 CHUNK = 64 * 1024;
}

OfflineZipReader::~OfflineZipReader()
{
    close();
}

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

void OfflineZipReader::close()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
}

int OfflineZipReader::entryCount() const
{
    return m_zip ? int(zip_get_num_entries(m_zip, 0)) : 0;
}

QString OfflineZipReader::entryName(int index) const
{
    const char* name = m_zip ? zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

qint64 OfflineZipReader::entrySize(int index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!m_zip || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(stat.size);
}

qint64 OfflineZipReader::bytesToWrite() const
{
    qint64 total = 0;
    for (int i = 0; i < entryCount(); ++i)
        if (isSafeEntryName(entryName(i)))
            total += entrySize(i);
    return total;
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

OfflineZipReader::Outcome OfflineZipReader::extract(int index, const QString& folder, QString* writtenPath,
                                                    QString* error,
                                                    const std::function<void(const QString& path)>& beforeReplace)
{
    const QString name = entryName(index);
    if (!isSafeEntryName(name))
        return Outcome::Skipped;
    const qint64 declared = entrySize(index);
    // Folders and empty entries carry nothing to write.
    if (declared <= 0)
        return Outcome::Skipped;
    zip_file_t* entry = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!entry) {
        if (error)
            *error = QString::fromUtf8(zip_strerror(m_zip));
        return Outcome::Failed;
    }
    const QString target = QDir(folder).filePath(name);
    if (writtenPath)
        *writtenPath = target;
    if (beforeReplace && QFileInfo::exists(target))
        beforeReplace(target);
    // A link left at the target would lead the write elsewhere.
    if (QFileInfo(target).isSymLink())
        QFile::remove(target);
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    QString failure;
    if (!out.open(QIODevice::WriteOnly)) {
        failure = out.errorString();
    } else {
        QByteArray buffer(CHUNK, Qt::Uninitialized);
        qint64 written = 0;
        for (;;) {
            const zip_int64_t read = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()));
            if (read < 0) {
                failure = QString::fromUtf8(zip_file_strerror(entry));
                break;
            }
            if (read == 0)
                break;
            written += read;
            // More than the zip declares: a damaged or hostile entry.
            if (written > declared) {
                failure = QStringLiteral("l'entrée %1 dépasse sa taille déclarée").arg(name);
                break;
            }
            if (out.write(buffer.constData(), read) != read) {
                failure = out.errorString();
                break;
            }
        }
        if (failure.isEmpty() && written != declared)
            failure = QStringLiteral("l'entrée %1 est incomplète").arg(name);
        if (failure.isEmpty() && !out.commit())
            failure = out.errorString();
    }
    zip_fclose(entry);
    if (failure.isEmpty())
        return Outcome::Written;
    out.cancelWriting();
    if (error)
        *error = failure;
    return Outcome::Failed;
}
