#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class OrvikMobileGP;
class QTemporaryDir;

// Uploads one photo or video to the server's upload script as a multipart
// form (the file in part "myfile", fields "uploadDir", "fileName", "ext"),
// with up to MAX_RETRY retries and progress toasts. It starts on creation.
// Only a 2xx answer counts as done. What the server cannot have kept (no
// connection, a refusal) is retried, then reported through the error
// callback, so a caller never drops what was not received. A lost answer
// after the body went out is reported at once and never sent again: the
// server may have stored the file.
class MultimediaSender : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_RETRY = 3;

    static inline const QString EXTENSION_JPG = QStringLiteral("jpg");
    static inline const QString EXTENSION_PNG = QStringLiteral("png");
    static inline const QString EXTENSION_VIDEO = QStringLiteral("3gp");
    static inline const QString FILE_PART = QStringLiteral("myfile");
    static inline const QString FIELD_UPLOAD_DIR = QStringLiteral("uploadDir");
    static inline const QString FIELD_FILE_NAME = QStringLiteral("fileName");
    static inline const QString FIELD_EXTENSION = QStringLiteral("ext");
    static inline const QString UPLOAD_SCRIPT = QStringLiteral("upload.pl");
    static inline const QString TEMP_FILE_PREFIX = QStringLiteral("IMG");
    // Type name of the failure shown after the last retry.
    static inline const QString IO_ERROR = QStringLiteral("ioError");

    static inline const QString NO_BYTES_WARNING = QStringLiteral("Impossible de déterminer le ByteArray à envoyer");
    static inline const QString PROGRESS_TEXT = QStringLiteral("Envoi ... ");
    static inline const QString RETRY_TEXT = QStringLiteral("Nouvelle tentative ");
    static inline const QString ERROR_TEXT = QStringLiteral("Erreur: ");
    static inline const QString TEMP_FILE_ERROR
        = QStringLiteral("Impossible d'écrire le fichier à envoyer. Vérifiez l'espace disponible sur l'appareil");
    static inline const QString NOT_CONFIRMED_ERROR
        = QStringLiteral("Le serveur n'a pas confirmé la réception du fichier. Vérifiez s'il a été reçu "
                         "avant de l'envoyer de nouveau.");
    static inline const QString NO_URL_ERROR = QStringLiteral("Adresse d'envoi des fichiers multimédia invalide");

    using Callback = std::function<void()>;
    using ArgsCallback = std::function<void(const QVariantList& args)>;

    // `callback` runs once after a successful upload (at once for empty
    // bytes); `errorCallback` after the last failed attempt or a failure to
    // prepare the file. Width and height play no part. `application` carries
    // the busy state; none in tests that need none.
    MultimediaSender(const QString& uploadDir, const QByteArray& bytes, Callback callback,
                     OrvikMobileGP* application = nullptr, int width = -1, int height = -1,
                     Callback errorCallback = {}, QObject* parent = nullptr);
    // The callback receives `callbackArgs` as its single argument.
    MultimediaSender(const QString& uploadDir, const QByteArray& bytes, ArgsCallback callback,
                     const QVariantList& callbackArgs, OrvikMobileGP* application = nullptr, int width = -1,
                     int height = -1, Callback errorCallback = {}, QObject* parent = nullptr);
    ~MultimediaSender() override;

    // Read after completion.
    QString uploadDir;
    QString extension = EXTENSION_JPG;
    QString filesName;
    QString imgUrl;

    int retryCount() const { return m_retry; }
    bool isFinished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }

    // "jpg" for bytes ending with the JPEG end marker (FF D9, or D9 00),
    // "png" for the PNG signature, "3gp" for anything else.
    static QString extensionOf(const QByteArray& bytes);
    // "IMG" + year, month from 0, day of week from Sunday (0), hour, minute,
    // second, without leading zeros.
    static QString tempFileName(const QDateTime& localTime, const QString& extension);
    // The last segment of `uploadDir` and the one before it.
    struct Names {
        QString imgUrl;
        QString fileNameStem;
    };
    static Names namesOf(const QString& uploadDir);
    // The upload script's address from the server settings.
    static QString uploadUrl();
    // A failed attempt may be sent again only when the server cannot have
    // kept it: no connection was made, or it answered with a refusal.
    static bool mayResend(QNetworkReply::NetworkError error, int httpStatus, qint64 sentBytes);
    // Sent / total in percent, halves rounded up.
    static int percentage(qint64 sent, qint64 total);

signals:
    // After the completion or error callback: the sender may go.
    void finished();

private:
    void start(const QByteArray& bytes);
    void sendBA();
    void onTempFileStreamComplete();
    void onUploadProgress(qint64 sent, qint64 total);
    void onUploadFinished();
    void onUploadComplete();
    void onError();
    void fail(const QString& message);
    void finish();
    void removeTempFile();
    void setBusy(bool busy);

    Callback m_callback;
    ArgsCallback m_argsCallback;
    std::optional<QVariantList> m_callbackArgs;
    Callback m_errorCallback;
    QPointer<OrvikMobileGP> m_application;
    QByteArray m_bytes;
    int m_retry = 0;
    bool m_finished = false;
    bool m_succeeded = false;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QString m_tempFilePath;
    QPointer<QNetworkReply> m_reply;
    qint64 m_sentBytes = 0;
};
