/*
 * Saves the logger's cached messages to a text file at a regular interval, driven by a timer that
 * starts in the constructor. Each tick either asks for the storage permission or writes, never
 * both. With the default request and 3000 ms, the permission is read at 3 s and the first write
 * comes at 6 s.
 */
#include "app/shell/LogFileWriter.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/log/DebugMessage.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringList>

LogFileWriter::LogFileWriter(PermissionRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
{
    if (!m_request) {
        m_request = [](const QString&, std::function<void(bool)> answer) {
            answer(StorageEnvironment::storagePermissionGranted());
        };
    }
    m_timer.setInterval(WRITE_INTERVAL_MS);
    connect(&m_timer, &QTimer::timeout, this, &LogFileWriter::tick);
    m_timer.start();
}

QString LogFileWriter::filePath() const
{
    return QDir(StorageEnvironment::documentsRoot()).filePath(FILE_NAME);
}

void LogFileWriter::tick()
{
    if (m_granted) {
        write();
        return;
    }
    if (m_asking)
        return;
    // Set before the call because the request may answer at once, as the default one does; set
    // afterwards, it would stay true and block later ticks.
    m_asking = true;
    // The answer may arrive after this object is destroyed.
    QPointer<LogFileWriter> self(this);
    try {
        m_request(filePath(), [self](bool granted) {
            if (!self)
                return;
            self->m_asking = false;
            if (granted)
                self->m_granted = true;
        });
    } catch (...) {
        // A failing request is asked again on the next tick.
        m_asking = false;
    }
}

void LogFileWriter::write() const
{
    QStringList lines;
    for (const DebugMessage& message : DebugLogger::cacheLog())
        lines << message.fullMessage();
    QFile file(filePath());
    // Errors are ignored: the next tick writes the whole file again.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
}
