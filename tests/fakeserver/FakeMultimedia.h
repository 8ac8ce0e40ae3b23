#pragma once

#include "FakeServer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The directory extension of the multimedia plugin: the files of a sample
// object lie in sample/<application>/media/<layer>/<value>/<folder>/ (their
// thumbnails in a "thumbs" folder beside them). "GetDirectories" lists the
// object's folders, "GetDirectoryContent" one folder's files (uploads the
// server accepted for it included, a name sent again replacing the file
// before), "DeleteImage" removes a file from the answers. On the server's
// disk a folder is DISK_PATH/<key>/<folder>; photos sent to the object's own
// folder DISK_PATH/<key> list it first among its folders.
class FakeMultimedia {
public:
    static inline const QString ACTION = QStringLiteral("MultimediaBrowser.OpenMultimediaBrowser");
    static inline const QString DISK_PATH = QStringLiteral("/data/multimedia");
    static inline const QString MEDIA_FOLDER = QStringLiteral("media");
    static inline const QString THUMBS_FOLDER = QStringLiteral("thumbs");
    // The layers whose objects have a folder, files or not.
    static inline const QStringList LAYERS = {QStringLiteral("Ecoles"), QStringLiteral("Classes"),
                                              QStringLiteral("Parcelles")};
    // The folder every object of those layers has.
    static inline const QString DEFAULT_FOLDER = QStringLiteral("photos");

    explicit FakeMultimedia(FakeServer& server, QString application = FakeServer::SAMPLE_APPLICATION);

    // Wraps the "Plugin" handler installed: the extension's three actions are
    // answered here, every other command goes on to it.
    static std::shared_ptr<FakeMultimedia> install(
        FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session);

    // A key names an object when it is "<layer>/<value>" of a known layer
    // without "." or ".." segment nor leading separator.
    static bool isObjectKey(const QString& key);

    QByteArray directoriesAnswer(const QString& key) const;
    // `directoryPath` is "<layer>/<relative path>", as the client sends it.
    QByteArray contentAnswer(const QString& directoryPath, const QString& serverUrl) const;
    QByteArray deleteAnswer(const QString& imagePath);

    // Answers of the directory list: 1 makes the user an administrator.
    void setAdmin(bool admin) { m_admin = admin; }
    // The status code of the next directory lists (0 = success).
    void setDirectoriesStatus(int code) { m_directoriesStatus = code; }
    void setDeleteStatus(int code) { m_deleteStatus = code; }
    const QSet<QString>& deleted() const { return m_deleted; }

private:
    QString mediaRoot() const;
    QString urlOf(const QString& serverUrl, const QString& relative) const;

    FakeServer& m_server;
    QString m_application;
    bool m_admin = true;
    int m_directoriesStatus = 0;
    int m_deleteStatus = 0;
    QSet<QString> m_deleted;
};
