#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Rewrites the log file of the documents folder with the logger's cached
// messages on every tick, once the storage permission has been granted.
class LogFileWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int WRITE_INTERVAL_MS = 3000;
    static inline const QString FILE_NAME = QStringLiteral("orvik-mobile-log.txt");

    // Asks for the permission on the log file; answers once.
    using PermissionRequest = std::function<void(const QString& path, std::function<void(bool granted)> answer)>;

    // Without a request the permission is the storage environment's flag.
    explicit LogFileWriter(PermissionRequest request = {}, QObject* parent = nullptr);

    QString filePath() const;
    bool permissionGranted() const { return m_granted; }

    // Tests shorten the interval.
    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

    // One tick: ask for the permission while it is missing, else write.
    void tick();

private:
    void write() const;

    PermissionRequest m_request;
    QTimer m_timer;
    bool m_granted = false;
    bool m_asking = false;
};
