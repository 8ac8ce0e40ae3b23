#pragma once

#include "offline/OfflineData.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTemporaryFile>

#include <functional>
#include <memory>

class OfflinePackageUnpacker;
class QNetworkReply;

// Downloads one offline package at a time into the current application's
// offline folder, reports progress and the end on the package, cancels and
// removes downloads and tells whether a package is present. Zips are saved
// to a temporary file and checked against their announced length, then
// unpacked and checked off the GUI thread into a staging folder; only a
// package whose every entry came out whole replaces the installed files.
class OfflineDataManager : public QObject {
    Q_OBJECT
public:
    // A tile file smaller than this is not a usable download.
    static constexpr qint64 MIN_TILES_FILE_SIZE = 5000;
    static inline const QString OFFLINE_FOLDER = QStringLiteral("offline");
    // Told when a download ends on an error: %1 the package, %2 why.
    static inline const QString DOWNLOAD_FAILED_MESSAGE
        = QStringLiteral("Le téléchargement de « %1 » a échoué : %2");
    static inline const QString NO_ROOM_MESSAGE
        = QStringLiteral("Espace insuffisant sur l'appareil pour ces données (%1 nécessaires, %2 disponibles).");

    // Free bytes where a path lives (tests simulate a full disk).
    using FreeSpaceProbe = std::function<qint64(const QString& path)>;
    static void setFreeSpaceProbe(FreeSpaceProbe probe);
    static qint64 freeSpace(const QString& path);

    explicit OfflineDataManager(QObject* parent = nullptr);
    ~OfflineDataManager() override;

    void downloadOfflineData(const OfflineDataPtr& data);
    void cancelDownload(bool deleteFile = true);
    void removeDownload(const OfflineDataPtr& data);
    bool isOfflineDataDownloaded(const OfflineDataPtr& data) const;
    // Documents folder / application prefix / "offline", created when missing.
    static QString offlineDataRepository();

    // The offline-folder file named by the text after the last "/" of url;
    // null when that name is empty, ".", ".." or holds a separator.
    static QString getFilePathForUrl(const QString& url);

    const OfflineDataPtr& currentData() const { return m_current; }
    bool isDownloading() const { return m_current != nullptr; }

private:
    void nextStep();
    void startZip(const QString& url);
    void startTile(const QString& url);
    // GETs url into `out` as its bytes arrive; `done` once the whole
    // announced length has come.
    void stream(const QString& url, QFile* out, std::function<void()> done);
    // The zip is on disk: unpacked to the staging folder, then installed.
    void unpack(const QString& path);
    void unpacked();
    // Moves the staged files into the offline folder, the files they replace
    // set aside; on a failure everything set aside goes back.
    bool installStaged(QString* problem);
    void zipComplete();
    void completeWithoutZip();
    // Error text logged (unless a security error), partial tile file
    // deleted, download ended, the user told (`userText`, else the failure
    // text), error event on the package.
    void fail(const QString& text, bool security = false, const QString& userText = {});
    // Closes the database connections on a file about to be replaced.
    void releaseDatabaseAt(const QString& path);
    void reopenReleasedDatabases();
    bool acceptsUrl(const QString& url, QString* problem) const;
    // The announced length of a finished reply against what was received.
    static QString transferProblem(QNetworkReply* reply, qint64 received);
    void dispatchProgress(qint64 loaded, qint64 total);

    OfflineDataPtr m_current;
    int m_urlIndex = 0;
    QPointer<QNetworkReply> m_reply;
    QFile m_tileFile;
    std::unique_ptr<QTemporaryFile> m_zipFile;
    qint64 m_received = 0;
    std::unique_ptr<OfflinePackageUnpacker> m_unpacker;
    bool m_releasedDatabases = false;
    // Ends a download run: steps of an earlier one are dropped.
    quint64 m_run = 0;
};
