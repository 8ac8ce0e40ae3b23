/*
 * Takes one block of bytes through a chain of event-loop steps: it is written to a temporary file,
 * streamed from there as the body of a multipart POST, and judged by the reply. An attempt begins
 * in sendBA() with a new temporary folder, so the bytes stay in memory until the upload succeeds
 * or is given up. A finished reply leads to success, to a final failure, or through onError() to
 * another attempt while retries remain. Both endings clear the temporary file and the busy state
 * and set the finished flag before they run the caller's callback and emit finished().
 */
#include "plugins/multimedia/MultimediaSender.h"


#include "app/shell/OrvikMobileGP.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/LoaderNetwork.h"
#include "protocol/net/OneShotUploadDevice.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/ui/VyAlert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <cmath>

MultimediaSender::MultimediaSender(const QString& uploadDir, const QByteArray& bytes, Callback callback,
                                   OrvikMobileGP* application, int width, int height, Callback errorCallback,
                                   QObject* parent)
    : QObject(parent), uploadDir(uploadDir), m_callback(std::move(callback)),
      m_errorCallback(std::move(errorCallback)), m_application(application)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    // The thread needs a running event loop: the file write, the network reply and even the
    // completion for empty bytes arrive on later turns.
    start(bytes);
}

// Fills m_argsCallback instead of m_callback; onUploadComplete() chooses by which of the two is
// set.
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
        // The order matters: abort() emits the reply's finished signal at once, which would
        // otherwise enter onUploadFinished() on an object being destroyed. A sender destroyed
        // midway therefore runs neither callback.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    removeTempFile();
}

QString MultimediaSender::extensionOf(const QByteArray& bytes)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() >= 2) {
        const QByteArray tail = bytes.right(2);
        // The lengths are spelled out because a plain C string ends at its first zero byte: the
        // second marker would shrink to one byte and never equal the two-byte tail.
        if (tail == QByteArray("\xFF\xD9", 2) || tail == QByteArray("\xD9\x00", 2))
            return EXTENSION_JPG;
    }
    // A PNG sent as a video would be stored under a name no viewer opens.
    if (bytes.startsWith(pngSignature))
        return EXTENSION_PNG;
    return EXTENSION_VIDEO;
}

QString MultimediaSender::tempFileName(const QDateTime& localTime, const QString& extension)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // Qt counts days of the week from Monday (1) to Sunday (7).
    const int dayOfWeek = date.dayOfWeek() % 7;
    // The numbers are joined without padding: a Sunday in March at 9:05:03 gives the year followed
    // by 20953 (month 2, day 0, hour 9, minute 5, second 3). Different times can thus share a
    // name, which does no harm because an attempt has a temporary folder to itself.
    return TEMP_FILE_PREFIX + QString::number(date.year()) + QString::number(date.month() - 1)
           + QString::number(dayOfWeek) + QString::number(time.hour()) + QString::number(time.minute())
           + QString::number(time.second()) + QLatin1Char('.') + extension;
}

MultimediaSender::Names MultimediaSender::namesOf(const QString& uploadDir)
{
    // A forward slash takes precedence, so backslashes in a path that has both are ordinary
    // characters.
    const QChar separator = uploadDir.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    const qsizetype last = uploadDir.lastIndexOf(separator);
    Names names;
    names.fileNameStem = uploadDir.mid(last + 1);
    // For "photos/12/img" the last separator is at 9, which gives the stem "img" and the imgUrl
    // "12". Without a separator both names are the whole string. split() returns at least one part
    // even for an empty string, so last() is valid.
    const QString before = last < 0 ? uploadDir : uploadDir.left(last);
    names.imgUrl = before.split(separator).last();
    return names;
}

// A configured upload path wins, either as a full address or added to the server's; otherwise the
// script under the CGI path is used. The pieces are joined as they stand, so the settings must
// bring their own slashes. Without a configuration the result is empty, which
// onTempFileStreamComplete() reports as a failure.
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

int MultimediaSender::percentage(qint64 sent, qint64 total)
{
    if (total <= 0)
        return 0;
    // Adding 0.5 before the floor rounds to the nearest whole: 1 of 8 is 12.5 and gives 13, 1 of 3
    // gives 33.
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
    // Kept as a member because a retry writes its temporary file from these bytes again.
    m_bytes = bytes;
    extension = extensionOf(bytes);
    sendBA();
}

void MultimediaSender::sendBA()
{
    // On a retry this clears whatever the previous attempt left.
    removeTempFile();
    m_tempDir = std::make_unique<QTemporaryDir>();
    if (!m_tempDir->isValid()) {
        // The system's words go to the log; the user is told in French.
        DebugLogger::error(TEMP_FILE_ERROR + QStringLiteral(" (") + m_tempDir->errorString() + QLatin1Char(')'), this,
                           "sendBA");
        fail(TEMP_FILE_ERROR);
        return;
    }
    m_tempFilePath = QDir(m_tempDir->path()).filePath(tempFileName(QDateTime::currentDateTime(), extension));
    // Written on a later turn, as the device's asynchronous stream does.
    QTimer::singleShot(0, this, [this] {
        QFile file(m_tempFilePath);
        // The flush belongs to the test because write() may do no more than fill the file's
        // buffer; a full disk can then show up at the flush.
        if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != m_bytes.size() || !file.flush()) {
            DebugLogger::error(TEMP_FILE_ERROR + QStringLiteral(" (") + file.errorString() + QLatin1Char(')'), this,
                               "sendBA");
            file.close();
            fail(TEMP_FILE_ERROR);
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
    // The time in milliseconds is read again at each attempt, so a retry is sent under a new name.
    filesName = names.fileNameStem + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch());

    const QString address = uploadUrl();
    const QUrl url(address);
    // An address without a scheme can still be a valid QUrl, hence the test for a relative one.
    // Trying again would not change the address, so this goes straight to fail().
    if (address.isEmpty() || !url.isValid() || url.isRelative()) {
        fail(NO_URL_ERROR + QStringLiteral(" : ") + address);
        return;
    }
    DebugLogger::info(QStringLiteral("Envoi multimédia vers ") + uploadDir + QStringLiteral(" à l'URL ") + address,
                      this, "onTempFileStreamComplete");

    auto file = std::make_unique<QFile>(m_tempFilePath);
    if (!file->open(QIODevice::ReadOnly)) {
        DebugLogger::error(TEMP_FILE_ERROR + QStringLiteral(" (") + file->errorString() + QLatin1Char(')'), this,
                           "onTempFileStreamComplete");
        fail(TEMP_FILE_ERROR);
        return;
    }
    // A random UUID makes it practically impossible for the boundary to occur inside the file's
    // own bytes.
    const QByteArray boundary = "orvik-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QByteArray head;
    auto field = [&head, &boundary](const QString& name, const QString& value) {
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n"
                + value.toUtf8() + "\r\n";
    };
    field(FIELD_UPLOAD_DIR, uploadDir);
    field(FIELD_FILE_NAME, filesName);
    field(FIELD_EXTENSION, extension);
    const QByteArray contentType = extension == EXTENSION_VIDEO ? QByteArrayLiteral("video/3gpp")
                                   : extension == EXTENSION_PNG ? QByteArrayLiteral("image/png")
                                                                : QByteArrayLiteral("image/jpeg");
    head += "--" + boundary + "\r\nContent-Type: " + contentType
            + "\r\nContent-Disposition: form-data; name=\"" + FILE_PART.toUtf8() + "\"; filename=\""
            + QFileInfo(m_tempFilePath).fileName().toUtf8() + "\"\r\n\r\n";
    // The leading line break belongs to the closing boundary and not to the file's content.
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    auto* body = new OneShotUploadDevice(head, std::move(file), tail);

    // The body can be read only once and is not buffered: the network layer
    // cannot post the photo a second time by itself after a lost answer.
    QNetworkRequest request(url);
    request.setTransferTimeout(LoaderNetwork::transferTimeout());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
    // Qt needs the length in advance when it sends a sequential device without buffering it.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->totalSize());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Reset so that mayResend() judges the new attempt by its own traffic.
    m_sentBytes = 0;
    m_reply = LoaderNetwork::manager()->post(request, body);
    // The reply reads from the body until it is done. Making it the parent ties the two lifetimes
    // together, which is possible only once post() has returned the reply.
    body->setParent(m_reply);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &MultimediaSender::onUploadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &MultimediaSender::onUploadFinished);
}

void MultimediaSender::onUploadProgress(qint64 sent, qint64 total)
{
    // Recorded before the test on the total, and kept at its highest value, so a later report with
    // a smaller count cannot make it look as if nothing had been sent.
    m_sentBytes = qMax(m_sentBytes, sent);
    if (total <= 0)
        return;
    setBusy(true);
    VyAlert::infoLight(PROGRESS_TEXT + QString::number(percentage(sent, total)) + QLatin1Char('%'));
}

void MultimediaSender::onUploadFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared before the result is handled, because onError() can start an attempt that will store
    // a new reply here. The old one is released with deleteLater() since its own signal is still
    // running.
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
    if (!mayResend(reply->error(), status, m_sentBytes)) {
        // The file may be on the server already: sending it again could store it twice.
        fail(NOT_CONFIRMED_ERROR);
        return;
    }
    onError();
}

// The status is weighed first and the network error counts only without one. So 503 allows another
// attempt, while 504 does not, nor does a 200 whose connection then broke. Without a status,
// errors not listed, such as a timeout or a connection closed by the server, also forbid it.
bool MultimediaSender::mayResend(QNetworkReply::NetworkError error, int status, qint64 sentBytes)
{
    // The server refused it: it kept nothing. A gateway that gave up waiting
    // does not know what the script behind it did.
    if (status >= 400 && status != 504)
        return true;
    if (status > 0)
        return false;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        // No connection was made: nothing of the body left the device.
        return sentBytes == 0;
    default:
        return false;
    }
}

// Also reached from start() for empty bytes. The state is settled before the callback, which can
// already read succeeded(); it must not delete the sender directly, since finished() is emitted
// after it returns.
void MultimediaSender::onUploadComplete()
{
    removeTempFile();
    setBusy(false);
    m_succeeded = true;
    m_bytes.clear();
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
    // The counter goes from 0 to 3, so with the first attempt there are at most four, and the
    // fourth failure reaches fail(). A retry starts at once and leaves the busy state as it is.
    if (m_retry < MAX_RETRY) {
        ++m_retry;
        VyAlert::infoLight(RETRY_TEXT + QString::number(m_retry) + QStringLiteral(" / ") + QString::number(MAX_RETRY));
        sendBA();
        return;
    }
    fail(ERROR_TEXT + IO_ERROR);
}

// Ends the upload for good: the bytes are released and m_succeeded stays false. As on success, the
// callback runs before finished() and must leave the sender alive.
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
    // Destroying the QTemporaryDir removes its folder from the disk. A second call finds an empty
    // path and no folder, and does nothing.
    m_tempDir.reset();
}

void MultimediaSender::setBusy(bool busy)
{
    // Null when no application was given or when it has been destroyed since; the upload goes on
    // without a busy display.
    if (!m_application)
        return;
    if (busy)
        m_application->setLoading();
    else
        m_application->setNotLoading();
}
