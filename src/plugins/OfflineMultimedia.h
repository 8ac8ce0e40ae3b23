#pragma once

#include "offline/IOfflineMultimedia.h"

#include <QObject>

class OrvikMobileGP;

// The multimedia side of the sending of pending edits: the application's
// multimedia store, uploads through MultimediaSender and the registration of
// database images through the database multimedia plugin.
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

private:
    OrvikMobileGP& m_application;
};
