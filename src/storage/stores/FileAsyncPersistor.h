#pragma once

#include "storage/stores/QueuedPersistor.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// Images under text keys: the tiles of one tiled layer (encoded bytes as
// downloaded) or the icons of the icon cache (raw pixels with their size). The
// store also keeps its own key list in the "KEY_CACHE" row, so that a store of
// tens of thousands of tiles loads its key cache from one row.
class FileAsyncPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    static inline const QString KEY_CACHE = QStringLiteral("KEY_CACHE");
    static inline const QString TABLE_NAME = QStringLiteral("images");
    static inline const QString FIELD_KEY = QStringLiteral("key");
    static inline const QString FIELD_BYTES = QStringLiteral("bytes");
    static inline const QString FIELD_W = QStringLiteral("w");
    static inline const QString FIELD_H = QStringLiteral("h");
    // Raw pixels: 4 bytes each, row by row from the top-left corner.
    static constexpr int BYTES_PER_PIXEL = 4;

    // An encoded store hands back `bytes`; a pixel store `image`, or `bytes`
    // when the pixels cannot be rebuilt; (null key, nothing) when not stored.
    using ImageHandler = std::function<void(const QString& key, const QByteArray& bytes, const QImage& image)>;

    explicit FileAsyncPersistor(const QString& dbName, bool updateIfExist = false, InitHandler initHandler = {},
                                QObject* parent = nullptr);

    // True: keeps and gives back the encoded bytes it is given. False: keeps
    // the raw pixels of the bitmap and gives back a bitmap.
    void setEncodeImages(bool value) { m_encodeImages = value; }
    bool encodeImages() const { return m_encodeImages; }

    void getFile(const QString& key, ImageHandler handler);
    // Pixel stores. An encoded store that never rewrites ignores a known key.
    void putFile(const QString& key, const QImage& bitmap);
    // Encoded stores: the bytes with the size of the decoded bitmap.
    void putByteArray(const QString& key, const QByteArray& bytes, const QImage& bitmap);

    // The "KEY_CACHE" text: the key cache joined by ","; empty when a key holds a ",".
    QString keyCacheText() const;

    struct Read {
        QString key;
        ImageHandler handler;
    };
    struct Write {
        QString key;
        QImage file;
        QByteArray bytes;
        bool isKeyCache = false;
    };

protected:
    std::unique_ptr<TableStructure> createTableStruct() override;
    void getExistingKeys() override;
    QString getObjectKey(const QVariant& object) override;
    void onSelection(const QVariant& request, const QVariantMap* row) override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;
    void onCommit() override;
    void onRenewKeys(Event& event) override;

private:
    void onKeyCacheRow(const std::optional<SQLResult>& result);
    // Takes the listed keys only when the table holds exactly as many.
    void checkKeyCacheRow(const QSet<QString>& listed);
    void readKeysFromTable();
    void queueKeyCacheWrite();
    bool keyCacheWriteWaiting() const;
    QVariantMap rowValues(const Write& write);

    bool m_encodeImages = true;
    quint64 m_keyReadGeneration = 0;
};

Q_DECLARE_METATYPE(FileAsyncPersistor::Read)
Q_DECLARE_METATYPE(FileAsyncPersistor::Write)
