/*
 * Uploads one picture or video as a multipart form, starting from the constructor. The bytes go to
 * a temporary file (sendBA), the file is posted (onTempFileStreamComplete), and the reply ends in
 * onUploadComplete or onError. A refused or broken upload starts again from sendBA until m_retry
 * reaches MAX_RETRY, whereas a local error such as an unusable address goes straight to fail().
 * Both ends, onUploadComplete and fail(), mark the sender finished, run the matching callback and
 * then emit finished().
 */
#include "plugins/MultimediaSender.h"

#include "app/OrvikMobileGP.h"
#include "protocol/DebugLogger.h"
#include "protocol/FormatterFactory.h"
#include "protocol/LoaderNetwork.h"
#include "protocol/ServerConfig.h"
#include "protocol/VyAlert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cmath>

MultimediaSender::MultimediaSender(const QString& uploadDir, const QByteArray& bytes, Callback callback,
                                   OrvikMobileGP* application, int width, int height, Callback errorCallback,
                                   QObject* parent)
    : QObject(parent), uploadDir(uploadDir), m_callback(std::move(callback)),
      m_errorCallback(std::move(errorCallback)), m_application(application)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    start(bytes);
}

MultimediaSender::MultimediaSender(const QString& uploadDir, const QByteArray& bytes, ArgsCallback callback,
                                   const QVariantList& callbackArgs, OrvikMobileGP* application, int width,
                                   int height, Callback errorCallback, QObject* parent)
    : QObject(parent), uploadDir(uploadDir), m_argsCallback(std::move(callback)), m_callbackArgs(callbackArgs),
      m_errorCallback(std::move(errorCallback)), m_application(application)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    start(bytes);
}

MultimediaSender::~MultimediaSender()
{
    if (m_reply) {
        // abort() emits finished() at once, so the signals are cut first; otherwise
        // onUploadFinished would run, and could start a retry, on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    removeTempFile();
}

// Tells the type from the content alone: a JPEG by its last two bytes (FF D9, or D9 and one zero
// byte), a PNG by its first eight. Anything else counts as a video, including data that is neither
// picture nor video. The explicit length 2 matters for the second tail, whose zero byte would
// otherwise end the string.
QString MultimediaSender::extensionOf(const QByteArray& bytes)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() >= 2) {
        const QByteArray tail = bytes.right(2);
        if (tail == QByteArray("\xFF\xD9", 2) || tail == QByteArray("\xD9\x00", 2))
            return EXTENSION_JPG;
    }
    // A PNG sent as a video would be stored under a name no viewer opens.
    if (bytes.startsWith(pngSignature))
        return EXTENSION_PNG;
    return EXTENSION_VIDEO;
}

// Joins year, month from 0, day of the week from 0 (Sunday), hour, minute and second without
// padding: 9:07:03 on a Sunday in January gives the year, then 0, 0, 9, 7, 3. The day of the month
// is not in it. The name need not be unique, as each attempt writes into a new temporary folder.
QString MultimediaSender::tempFileName(const QDateTime& localTime, const QString& extension)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Qt counts days of the week from Monday (1) to Sunday (7).
    const int dayOfWeek = date.dayOfWeek() % 7;
    return TEMP_FILE_PREFIX + QString::number(date.year()) + QString::number(date.month() - 1)
           + QString::number(dayOfWeek) + QString::number(time.hour()) + QString::number(time.minute())
           + QString::number(time.second()) + QLatin1Char('.') + extension;
}

// Splits off the last path element as the stem and takes the element before it as imgUrl:
// "photos/12/img" gives "img" and "12". A backslash separates only when the path holds no slash.
// Without any separator both names are the whole text.
MultimediaSender::Names MultimediaSender::namesOf(const QString& uploadDir)
{
    const QChar separator = uploadDir.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    const qsizetype last = uploadDir.lastIndexOf(separator);
    Names names;
    names.fileNameStem = uploadDir.mid(last + 1);
    const QString before = last < 0 ? uploadDir : uploadDir.left(last);
    names.imgUrl = before.split(separator).last();
    return names;
}

// A configured upload path starting with "http" is used as it stands, and another one is appended
// to the server address. Empty without a server configuration, which the caller turns into
// NO_URL_ERROR.
QString MultimediaSender::uploadUrl()
{
    const std::shared_ptr<ServerConfig> config = FormatterFactory::getInstance()->serverConfig();
    if (!config)
        return {};
    const QString& path = config->uploadPath();
    if (!path.isEmpty())
        return path.startsWith(QLatin1String("http")) ? path : config->serverAddress() + path;
    return config->serverAddress() + config->cgiPath() + UPLOAD_SCRIPT;
}

// Rounds to the nearest whole number: 2 of 3 is 66.67, plus 0.5 is 67.17, floored to 67.
int MultimediaSender::percentage(qint64 sent, qint64 total)
{
    if (total <= 0)
        return 0;
    return int(std::floor(double(sent) * 100.0 / double(total) + 0.5));
}

void MultimediaSender::start(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        DebugLogger::warn(NO_BYTES_WARNING, this, "MultimediaSender");
        // Counted as done, on the next turn so that the creator holds the sender.
        QTimer::singleShot(0, this, [this] { onUploadComplete(); });
        return;
    }
    // Kept until the upload succeeds or fails for good, because each retry writes the temporary
    // file anew from them.
    m_bytes = bytes;
    extension = extensionOf(bytes);
    sendBA();
}

void MultimediaSender::sendBA()
{
    removeTempFile();
    m_tempDir = std::make_unique<QTemporaryDir>();
    if (!m_tempDir->isValid()) {
        fail(TEMP_FILE_ERROR + QStringLiteral(" (") + m_tempDir->errorString() + QLatin1Char(')'));
        return;
    }
    m_tempFilePath = QDir(m_tempDir->path()).filePath(tempFileName(QDateTime::currentDateTime(), extension));
    // Written on a later turn, as the device's asynchronous stream does.
    QTimer::singleShot(0, this, [this] {
        QFile file(m_tempFilePath);
        // flush() is part of the test because a full disk may show only when the buffer is written
        // out. The reason is read before close(), which clears it.
        if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != m_bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            fail(TEMP_FILE_ERROR + QStringLiteral(" (") + reason + QLatin1Char(')'));
            return;
        }
        file.close();
        onTempFileStreamComplete();
    });
}

void MultimediaSender::onTempFileStreamComplete()
{
    const Names names = namesOf(uploadDir);
    imgUrl = names.imgUrl;
    // The millisecond stamp is taken on each attempt, so a retry is sent under a new name. imgUrl
    // and filesName stay on the sender and describe the last attempt.
    filesName = names.fileNameStem + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch());

    const QString address = uploadUrl();
    const QUrl url(address);
    if (address.isEmpty() || !url.isValid() || url.isRelative()) {
        fail(NO_URL_ERROR + QStringLiteral(" : ") + address);
        return;
    }
    DebugLogger::info(QStringLiteral("Envoi multimédia vers ") + uploadDir + QStringLiteral(" à l'URL ") + address,
                      this, "onTempFileStreamComplete");

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto field = [multiPart](const QString& name, const QString& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multiPart->append(part);
    };
    field(FIELD_UPLOAD_DIR, uploadDir);
    field(FIELD_FILE_NAME, filesName);
    field(FIELD_EXTENSION, extension);

    auto* file = new QFile(m_tempFilePath, multiPart);
    if (!file->open(QIODevice::ReadOnly)) {
        delete multiPart;
        fail(TEMP_FILE_ERROR + QStringLiteral(" (") + file->errorString() + QLatin1Char(')'));
        return;
    }
    QHttpPart filePart;
    const QString contentType = extension == EXTENSION_VIDEO ? QStringLiteral("video/3gpp")
                                : extension == EXTENSION_PNG ? QStringLiteral("image/png")
                                                             : QStringLiteral("image/jpeg");
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(FILE_PART, QFileInfo(m_tempFilePath).fileName()));
    filePart.setBodyDevice(file);
    multiPart->append(filePart);

    QNetworkRequest request(url);
    request.setTransferTimeout(LoaderNetwork::transferTimeout());
    m_reply = LoaderNetwork::manager()->post(request, multiPart);
    // post() does not take the form over, and it must live as long as the reply reads from it. As
    // the reply's child it goes with it, along with the open file it owns.
    multiPart->setParent(m_reply);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &MultimediaSender::onUploadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &MultimediaSender::onUploadFinished);
}

void MultimediaSender::onUploadProgress(qint64 sent, qint64 total)
{
    // Qt reports a total of -1 when the size is unknown, and no percentage can be shown then.
    if (total <= 0)
        return;
    setBusy(true);
    VyAlert::infoLight(PROGRESS_TEXT + QString::number(percentage(sent, total)) + QLatin1Char('%'));
}

void MultimediaSender::onUploadFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared first so that a retry can store its own reply. deleteLater() leaves the old one
    // readable for the rest of this call.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = LoaderNetwork::httpStatus(reply);
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        onUploadComplete();
        return;
    }
    DebugLogger::warn(QStringLiteral("Envoi multimédia refusé ou interrompu : ") + LoaderNetwork::describe(reply),
                      this, "onUploadFinished");
    onError();
}

void MultimediaSender::onUploadComplete()
{
    removeTempFile();
    setBusy(false);
    m_succeeded = true;
    m_bytes.clear();
    // The state is settled before the callback, which may look at it. The callback must not delete
    // the sender directly, since finished() is still emitted from it afterwards. The callback with
    // arguments wins over the plain one.
    finish();
    if (m_argsCallback)
        m_argsCallback(m_callbackArgs.value_or(QVariantList()));
    else if (m_callback)
        m_callback();
    emit finished();
}

void MultimediaSender::onError()
{
    removeTempFile();
    // With m_retry starting at 0 and a MAX_RETRY of 3, there would be four attempts in all: the
    // first and three retries. The bytes must still be there at this point, so only the two final
    // outcomes clear them.
    if (m_retry < MAX_RETRY) {
        ++m_retry;
        VyAlert::infoLight(RETRY_TEXT + QString::number(m_retry) + QStringLiteral(" / ") + QString::number(MAX_RETRY));
        sendBA();
        return;
    }
    fail(ERROR_TEXT + IO_ERROR);
}

// The final failure, with no retry. It tells the user, releases the busy state and runs the error
// callback in place of the success one.
void MultimediaSender::fail(const QString& message)
{
    removeTempFile();
    m_bytes.clear();
    DebugLogger::error(message + QStringLiteral(" (") + uploadDir + QLatin1Char(')'), this, "onError");
    VyAlert::error(message);
    setBusy(false);
    finish();
    if (m_errorCallback)
        m_errorCallback();
    emit finished();
}

void MultimediaSender::finish()
{
    m_finished = true;
}

void MultimediaSender::removeTempFile()
{
    if (!m_tempFilePath.isEmpty()) {
        QFile::remove(m_tempFilePath);
        m_tempFilePath.clear();
    }
    m_tempDir.reset();
}

void MultimediaSender::setBusy(bool busy)
{
    if (!m_application)
        return;
    if (busy)
        m_application->setLoading();
    else
        m_application->setNotLoading();
}
