#pragma once

#include "FakeServer.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The parameters of the two multimedia extensions of the sample application
// and the database extension's records: "GetParameters" names the configured
// sheets (schools by their id, parcels by their first value) and the server's
// multimedia folder; the database extension keeps the images of the classes,
// each registered by "DBUpload" as a new record of its metadata sheet and
// listed again by "DBGetImageList" for its class. The same file registered
// again for the same class is the record it already has, not a second one.
class FakeInfoSheets;

class FakeMultimediaPlugin {
public:
    static inline const QString DIRECTORY_ACTION = QStringLiteral("MultimediaBrowser.OpenMultimediaBrowser");
    static inline const QString DB_ACTION = QStringLiteral("MultimediaBrowserDB.OpenMultimediaBrowserDB");
    static inline const QString INFO_NAMES = QStringLiteral("Ecoles||ident,Parcelles");
    static inline const QString DISK_PATH = QStringLiteral("/data/multimedia/");
    // The database extension's one entry.
    static inline const QString DB_SHEET = QStringLiteral("Classes");
    static inline const QString DB_FIELD_REF = QStringLiteral("NOM_CLASSE");
    static inline const QString DB_LOCAL_PATH = QStringLiteral("classes\\");
    static inline const QString DB_LOCAL_PATH_ROOT = QStringLiteral("E:\\orvik\\media\\");
    static inline const QString DB_META_SHEET = QStringLiteral("Classes");
    // The first id given to a registered image.
    static constexpr int FIRST_IMAGE_ID = 100;

    struct Image {
        QString id;
        QString infoName;
        QString refValue;
        QString filesName;
        QString imgUrl;
    };

    static QByteArray directoryParameters();
    static QByteArray databaseParameters();

    // Wraps the "Plugin" handler installed: the parameters of both
    // extensions and the database actions are answered here, every other
    // command goes on to it.
    // The registered images' records go to `sheets` when given.
    static std::shared_ptr<FakeMultimediaPlugin> install(
        FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
        std::shared_ptr<FakeInfoSheets> sheets = nullptr);

    QByteArray dbUploadAnswer(const Image& image);
    QByteArray imageListAnswer(const QString& infoName, const QString& refValue, const QString& serverUrl) const;
    const QList<Image>& images() const { return m_images; }

private:
    std::shared_ptr<FakeInfoSheets> m_sheets;
    QList<Image> m_images;
};
