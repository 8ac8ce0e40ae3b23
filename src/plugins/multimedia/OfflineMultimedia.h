#pragma once

#include "offline/IOfflineMultimedia.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class OrvikMobileGP;

// The multimedia side of the sending of pending edits: the application's
// multimedia store, uploads through MultimediaSender and the registration of
// database images through the database multimedia plugin. Each step the
// server applied (the upload, the registration) is written to the photo's row
// before the next request goes, and a later run starts after it.
class OfflineMultimedia : public QObject, public IOfflineMultimedia {
    Q_OBJECT
public:
    explicit OfflineMultimedia(OrvikMobileGP& application, QObject* parent = nullptr);

    bool hasStore() const override;
    void loadItems(ItemsHandler handler) override;
    void removeItem(int key, Done done) override;
    void upload(const QString& directory, const QByteArray& bytes, int width, int height, UploadDone onSuccess,
                Done onFailure) override;
    bool hasDatabasePlugin() const override;
    bool registerInDatabase(QObject* upload, const QString& referenceValue, RequestCallback callback) override;

    // Names of the sending state kept in a row.
    static inline const QString STATE_FILES_NAME = QStringLiteral("filesName");
    static inline const QString STATE_EXTENSION = QStringLiteral("ext");
    static inline const QString STATE_IMG_URL = QStringLiteral("imgUrl");
    static inline const QString STATE_REGISTRATION = QStringLiteral("registration");

private:
    // A row as last loaded, to find the row an upload is asked for.
    struct Row {
        QString mkey;
        QByteArray bytes;
        QString sent;
    };
    // A finished upload handed to the caller, until it is registered.
    struct Uploaded {
        int key = -1;
        QString filesName;
        QString extension;
        QString imgUrl;
        QString sent;
    };

    int rowFor(const QString& directory, const QByteArray& bytes) const;
    void keepState(int key, const QString& sent, std::function<void()> then);
    void handOver(const Uploaded& uploaded, const UploadDone& onSuccess);

    OrvikMobileGP& m_application;
    QHash<int, Row> m_rows;
    QHash<QObject*, Uploaded> m_uploads;
};
