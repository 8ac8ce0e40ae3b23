#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QTemporaryDir;
class QThread;

// Unpacks a package zip on a worker thread into a staging folder beside the
// offline folder, refusing what no package of databases could be, and checks
// every database it wrote. The offline folder itself is never touched: once
// `finished` reports success the manager moves the staged files into place.
// The staging folder goes with the unpacker.
class OfflinePackageUnpacker : public QObject {
    Q_OBJECT
public:
    using FreeSpace = std::function<qint64(const QString& path)>;

    struct Outcome {
        bool ok = false;
        // Why the package is refused, in French.
        QString problem;
        // The library's or the system's words behind it, for the log.
        QString detail;
        // Not enough room: the bytes needed and free.
        bool noRoom = false;
        qint64 needed = 0;
        qint64 available = 0;
        QStringList refusedNames;
        // The files staged, by entry name, in zip order; those of them that
        // are databases.
        QStringList files;
        QStringList databases;
    };

    OfflinePackageUnpacker(const QString& zipPath, const QString& targetFolder, FreeSpace freeSpace,
                           QObject* parent = nullptr);
    // Stops the worker, waits for it and removes the staging folder.
    ~OfflinePackageUnpacker() override;

    void start();
    // Valid once `finished` was emitted.
    const Outcome& outcome() const { return m_outcome; }
    // Where the entries were unpacked, and an empty folder beside it on the
    // same disk for the files they replace.
    QString stagedFolder() const;
    QString asideFolder() const;

    // A SQLite file that opens and passes a quick integrity check; else why not.
    static QString databaseProblem(const QString& path, const std::atomic<bool>* cancel = nullptr);

signals:
    // From the worker: declared bytes written so far, of the total.
    void progress(qint64 written, qint64 total);
    void finished();

private:
    void run();

    const QString m_zipPath;
    const QString m_targetFolder;
    const FreeSpace m_freeSpace;
    std::unique_ptr<QTemporaryDir> m_staging;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    Outcome m_outcome;
};
