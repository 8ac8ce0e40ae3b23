/*
 * Answers HTTP requests on the loopback address from tables of handlers and files and from a root
 * folder, and keeps a record of what arrived. Each request goes through handle(): record() decodes
 * it, the record and the signal come next, route() picks a reply, takeFault() may replace it, and
 * a FakeStreamer writes the result to the socket. The tables, faults and record are plain members
 * that outlive a close(), since only the inner HTTP server is rebuilt. Requests arrive through the
 * event loop, so a test has to let it run.
 */
#include "FakeServer.h"

#include "FakeStreamer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#ifndef ORVIK_FAKESERVER_SAMPLE_DIR
// A relative fallback, which the constructor resolves against the working directory.
#define ORVIK_FAKESERVER_SAMPLE_DIR "sample"
#endif

static const QByteArray XML_TYPE = QByteArrayLiteral("text/xml; charset=UTF-8");

static QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
    }
}

static QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

static int validStatus(int status)
{
    // Handlers and faults may carry any number, and one outside the range, such as 0 or 600, goes
    // out as 500.
    return status >= 100 && status <= 599 ? status : 500;
}

static QByteArray mimeTypeFor(const QString &fileName)
{
    static const QMimeDatabase database;
    // Matching by extension needs no file on disk, so it also serves in-memory files and made
    // ones.
    const QString name = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
    return name.toUtf8();
}

// Splits "a; b=\"x;y\"; c" at the semicolons that are outside quotes.
static QList<QByteArray> splitParameters(const QByteArray &header)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (const char c : header) {
        // The quotes stay in the part, and headerParameter() takes them off once the value is cut
        // out.
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current.trimmed());
    return parts;
}

// The value of `name=` in a header with parameters, quotes removed; null when absent.
static QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    const QList<QByteArray> parts = splitParameters(header);
    // Part 0 is the header's main value, such as "form-data", so the parameters start at 1.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        if (eq < 0 || parts[i].left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = parts[i].mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // filename="" must come back empty and not null, because parseMultipart() takes a null
        // file name as a plain field.
        return value.isNull() ? QByteArray("") : value;
    }
    return QByteArray();
}

// Walks the body from delimiter to delimiter, with `pos` at the start of one each time the loop
// begins. Parts are appended in body order, and those already complete are kept when the body
// breaks off.
static void parseMultipart(const QByteArray &body, const QByteArray &boundary,
                           QList<FakeRequest::Pair> &pairs, QList<FakeUpload> &uploads)
{
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return; // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for along
        // with it and stays out of the content. Content that itself ends in a line break keeps
        // that one.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return; // unterminated part: keep what was complete
        const QByteArray part = body.mid(pos, next - pos);
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray head = split < 0 ? part : part.left(split);
        // The four bytes skipped are the blank line between the part's headers and its content.
        const QByteArray content = split < 0 ? QByteArray() : part.mid(split + 4);

        QByteArray disposition;
        QByteArray contentType;
        // Splitting at the line feed leaves a carriage return at the end of a line, which
        // trimmed() removes from the value.
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0)
                disposition = line.mid(colon + 1).trimmed();
            else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                contentType = line.mid(colon + 1).trimmed();
        }
        const QString fieldName = QString::fromUtf8(headerParameter(disposition, "name"));
        const QByteArray fileName = headerParameter(disposition, "filename");
        // The presence of a file name, even an empty one, makes a part an upload. Anything else is
        // a text field read as UTF-8.
        if (!fileName.isNull()) {
            FakeUpload upload;
            upload.fieldName = fieldName;
            upload.fileName = QString::fromUtf8(fileName);
            upload.contentType = contentType;
            upload.data = content;
            uploads.append(upload);
        }
        else
            pairs.append({fieldName, QString::fromUtf8(content)});
        // Steps over the line break only, so that `pos` is on the "--" of the next delimiter, as
        // the top of the loop expects.
        pos = next + 2;
    }
}

FakeServer::FakeServer(QObject *parent)
    : FakeServer(sampleRoot(), parent)
{
}

// The root is made absolute once, so a later change of the working directory does not move it.
FakeServer::FakeServer(const QString &rootFolder, QObject *parent)
    : QObject(parent)
    , m_root(QDir(rootFolder).absolutePath())
{
    makeHttpServer();
}

void FakeServer::makeHttpServer()
{
    // Assigning destroys any earlier server, which is how close() drops its connections. No routes
    // are registered, so each request reaches the missing handler and thus handle(). The new
    // server does not listen until listen() is called.
    m_http = std::make_unique<QHttpServer>();
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
}

// Defined here because the unique_ptr member needs the complete QHttpServer type, which the header
// only declares.
FakeServer::~FakeServer() = default;

QString FakeServer::sampleRoot()
{
    return QStringLiteral(ORVIK_FAKESERVER_SAMPLE_DIR);
}

bool FakeServer::listen(quint16 port)
{
    // A second call while listening is refused and leaves the current port in use.
    if (m_port != 0)
        return false;
    // A failed listen gives 0, which is also the mark for "not listening", so another try is
    // possible.
    m_port = m_http->listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

void FakeServer::close()
{
    if (m_port == 0)
        return;
    // The listening socket and the accepted ones (with their streamers) are
    // children of the HTTP server: a new one leaves none behind.
    makeHttpServer();
    m_port = 0;
}

QStringList FakeServer::applications() const
{
    QStringList result;
    const QDir root(m_root);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo(root.filePath(name + QStringLiteral("/xml/config.xml"))).isFile())
            result.append(name);
    }
    return result;
}

QUrl FakeServer::baseUrl() const
{
    // The port is known only after listen(). Before that, and after close(), the URL carries port
    // 0.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QUrl FakeServer::url(const QString &path) const
{
    QUrl result = baseUrl();
    result.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return result;
}

QUrl FakeServer::applicationUrl(const QString &application) const
{
    return url(QLatin1Char('/') + application + QLatin1Char('/'));
}

void FakeServer::setAnswer(const QString &word, const QByteArray &body)
{
    // The body is captured by value, and the content type is the XML default of FakeResponse.
    setHandler(word, [body](const FakeRequest &) { return FakeResponse{200, body}; });
}

void FakeServer::setHandler(const QString &word, Handler handler)
{
    // An empty handler removes the entry, so commandReply() finds no empty function to call. What
    // handler() returned can therefore be put back as it is, even when there was none.
    if (handler)
        m_handlers.insert(word, std::move(handler));
    else
        m_handlers.remove(word);
}

void FakeServer::removeAnswer(const QString &word)
{
    m_handlers.remove(word);
}

void FakeServer::clearAnswers()
{
    m_handlers.clear();
    // The default answer is reset too, while files, file makers and faults stay as they are.
    m_defaultAnswer = DEFAULT_ANSWER;
}

void FakeServer::setFile(const QString &path, const QByteArray &data, const QByteArray &contentType)
{
    // fileReply() looks up paths with one leading slash and without empty or "." segments. Only
    // the leading slash is supplied here, so the rest of the path must already be in that form.
    const QString key = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    m_files.insert(key, {data, contentType.isEmpty() ? mimeTypeFor(key) : contentType});
}

void FakeServer::removeFile(const QString &path)
{
    m_files.remove(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

void FakeServer::setFileMaker(const QString &prefix, FileMaker maker)
{
    // The prefix is compared as plain text: "/demo/tms" also covers "/demo/tmsx/1.png", so end it
    // with a slash to mean a folder.
    const QString key = prefix.startsWith(QLatin1Char('/')) ? prefix : QLatin1Char('/') + prefix;
    if (maker)
        m_fileMakers.insert(key, std::move(maker));
    else
        m_fileMakers.remove(key);
}

void FakeServer::removeFileMaker(const QString &prefix)
{
    m_fileMakers.remove(prefix.startsWith(QLatin1Char('/')) ? prefix : QLatin1Char('/') + prefix);
}

void FakeServer::failNext(const FakeFault &fault, int count)
{
    // A count of 0 or less adds nothing here, unlike in failCommand() and failPath(), where 0
    // removes the fault and a negative count keeps it until cleared.
    if (count > 0)
        m_nextFaults.append({fault, count});
}

void FakeServer::failCommand(const QString &word, const FakeFault &fault, int count)
{
    if (count == 0)
        m_commandFaults.remove(word);
    else
        m_commandFaults.insert(word, {fault, count < 0 ? -1 : count});
}

void FakeServer::failPath(const QString &path, const FakeFault &fault, int count)
{
    // The path is compared with the decoded request path as given, so it needs its leading slash.
    if (count == 0)
        m_pathFaults.remove(path);
    else
        m_pathFaults.insert(path, {fault, count < 0 ? -1 : count});
}

void FakeServer::clearFaults()
{
    m_nextFaults.clear();
    m_commandFaults.clear();
    m_pathFaults.clear();
}

QList<FakeRequest> FakeServer::commands(const QString &word) const
{
    QList<FakeRequest> result;
    for (const FakeRequest &request : m_requests) {
        // A null `word` selects all commands, while an empty one selects just those without an
        // ACTION, so the two must not be confused. Requests that are no commands have a null word
        // and are left out.
        if (!request.commandWord.isNull() && (word.isNull() || request.commandWord == word))
            result.append(request);
    }
    return result;
}

QList<FakeUpload> FakeServer::uploads() const
{
    QList<FakeUpload> result;
    for (const FakeRequest &request : m_requests)
        result.append(request.uploads);
    return result;
}

QList<FakeUpload> FakeServer::storedUploads(const QString &uploadDir) const
{
    // Null means no filter, whereas an empty but non-null folder selects the uploads whose folder
    // is empty.
    if (uploadDir.isNull())
        return m_storedUploads;
    QList<FakeUpload> result;
    for (const FakeUpload &upload : m_storedUploads) {
        if (upload.uploadDir == uploadDir)
            result.append(upload);
    }
    return result;
}

bool FakeServer::waitForRequests(int count, int timeoutMs)
{
    if (requestCount() >= count)
        return true;
    // The server runs in this same event loop, so a blocking wait would keep the awaited requests
    // from arriving.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // With the loop as context, the connection ends when the function returns. handle() appends to
    // the record before it emits, so the count already includes the request being signalled.
    connect(this, &FakeServer::requestReceived, &loop, [&] {
        if (requestCount() >= count)
            loop.quit();
    });
    timeout.start(timeoutMs);
    loop.exec();
    // The count is checked again because the loop also ends on the timeout.
    return requestCount() >= count;
}

FakeRequest FakeServer::record(const QHttpServerRequest &request) const
{
    FakeRequest result;
    result.method = methodName(request.method());
    const QUrl url = request.url();
    // Fully decoded, so the command path, upload path and path faults are compared with plain
    // text.
    result.path = url.path(QUrl::FullyDecoded);
    result.query = url.query(QUrl::FullyDecoded);
    result.body = request.body();
    result.headers = request.headers();
    result.time = QDateTime::currentDateTimeUtc();

    if (result.method == QLatin1String("POST")) {
        const QByteArray contentType = result.header("Content-Type");
        if (contentType.trimmed().toLower().startsWith("multipart/")) {
            const QByteArray boundary = headerParameter(contentType, "boundary");
            if (!boundary.isEmpty())
                parseMultipart(result.body, boundary, result.pairs, result.uploads);
            // Done once the whole body is parsed, as the fields may come after the file part. All
            // files of one request share the same values.
            for (FakeUpload &upload : result.uploads) {
                upload.uploadDir = result.value(QStringLiteral("uploadDir"));
                upload.targetName = result.value(QStringLiteral("fileName"));
                upload.extension = result.value(QStringLiteral("ext"));
            }
        } else {
            result.pairs = FakeRequest::decodeForm(result.body);
        }
        // A post to the command path without ACTION gets an empty word, not a null one, and that
        // is what marks it as a command for commands(), takeFault() and the handler table.
        if (result.path == m_commandPath)
            result.commandWord = FakeRequest::commandWordOf(result.value(QStringLiteral("ACTION")));
    }
    return result;
}

void FakeServer::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    QElapsedTimer clock;
    clock.start();
    // The answer is written to the socket itself by a FakeStreamer, so a fault can announce more
    // bytes than are sent.
    QTcpSocket *socket = responder.socket();
    const FakeRequest recorded = record(request);
    // Recorded before routing, so a handler that reads the record finds its own request as the
    // last one.
    m_requests.append(recorded);
    emit requestReceived(recorded);

    // Routing comes before the fault, so a command's handler runs, with whatever it changes, even
    // when a fault then replaces its answer. Exactly one fault is taken for each request.
    Reply reply = route(recorded);
    const FakeFault fault = takeFault(recorded);
    // A dropped answer still leaves the upload stored: only the answer is lost.
    if ((fault.kind == FakeFault::Kind::None || fault.kind == FakeFault::Kind::CloseAfterBody)
        && recorded.method == QLatin1String("POST") && recorded.path == m_uploadPath)
        m_storedUploads.append(recorded.uploads);
    bool drop = false;
    switch (fault.kind) {
    case FakeFault::Kind::None:
        break;
    case FakeFault::Kind::Status: {
        const int status = validStatus(fault.code);
        reply = {status, "text/html; charset=UTF-8",
                 "<html><body><h1>" + QByteArray::number(status) + ' ' + reasonPhrase(status)
                     + "</h1></body></html>",
                 QString()};
        break;
    }
    case FakeFault::Kind::EmptyBody:
        reply = {200, XML_TYPE, QByteArray(), QString()};
        break;
    case FakeFault::Kind::JsonBody:
        reply = {200, "application/json", "{\"error\":\"service stopped\"}", QString()};
        break;
    case FakeFault::Kind::BrokenXml:
        reply = {200, XML_TYPE,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE><MAP url=\"map.png\"></RESPONSE",
                 QString()};
        break;
    case FakeFault::Kind::ErrorAnswer:
        reply = {200, XML_TYPE,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ERROR code=\""
                     + QByteArray::number(fault.code) + "\"/>",
                 QString()};
        break;
    case FakeFault::Kind::Truncated:
        // The routed reply is kept whole here, and only the sending below is cut.
        drop = true;
        break;
    case FakeFault::Kind::WarningAnswer:
        reply = {200, XML_TYPE,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WARNING code=\""
                     + QByteArray::number(fault.code) + "\"><MESSAGE>Attention</MESSAGE></WARNING>",
                 QString()};
        break;
    case FakeFault::Kind::TextBody:
        reply = {200, "text/plain; charset=UTF-8", "8100", QString()};
        break;
    case FakeFault::Kind::CloseAfterBody: {
        // The command was received whole; its answer is lost with the connection.
        const QPointer<QTcpSocket> guard(socket);
        // Nothing is written: the client waits out the delay and then sees the connection close.
        // The socket may go away sooner, for instance through close(), hence the context object
        // and the guard.
        QTimer::singleShot(fault.delayMs, socket, [guard] {
            if (guard)
                guard->disconnectFromHost();
        });
        // This branch leaves before the common end and has to add its own time.
        m_handlingNs += clock.nsecsElapsed();
        return;
    }
    }

    std::unique_ptr<QIODevice> body;
    qint64 size = 0;
    // A reply holds either a path or its data. Both become a QIODevice, so the streamer need not
    // tell them apart.
    if (!reply.filePath.isEmpty()) {
        auto file = std::make_unique<QFile>(reply.filePath);
        if (file->open(QIODevice::ReadOnly)) {
            size = file->size();
            body = std::move(file);
        } else {
            // `body` is still empty after this, so the next block wraps the error text like any
            // other data.
            reply = {500, "text/plain; charset=UTF-8", "cannot read file", QString()};
        }
    }
    if (!body) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(reply.data);
        buffer->open(QIODevice::ReadOnly);
        size = reply.data.size();
        body = std::move(buffer);
    }

    // A cut answer announces its full length (at least one byte) and sends half of it.
    const qint64 announced = drop ? qMax<qint64>(size, 1) : size;
    // A body of 1001 bytes announces 1001 and sends 500. An empty one announces 1 and sends none,
    // so even that answer arrives incomplete.
    const qint64 toSend = drop ? size / 2 : size;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    head += "Cache-Control: no-store\r\n\r\n";

    // The streamer takes over the body device, which must live on after this function returns.
    auto *streamer = new FakeStreamer(socket, head, std::move(body), toSend, drop, m_chunkSize,
                                      m_chunkIntervalMs);
    // The fault's delay is passed on for each kind that gets here, including None, so a fault can
    // ask for a delay without altering the answer.
    streamer->start(fault.delayMs);
    m_handlingNs += clock.nsecsElapsed();
}

FakeServer::Reply FakeServer::route(const FakeRequest &request)
{
    if (request.method == QLatin1String("POST")) {
        if (request.path == m_commandPath)
            return commandReply(request);
        // Only the answer is chosen here. handle() stores the files later, once it knows which
        // fault applies.
        if (request.path == m_uploadPath)
            return {200, XML_TYPE, m_defaultAnswer, QString()};
        return {404, "text/plain; charset=UTF-8", "Not Found", QString()};
    }
    if (request.method == QLatin1String("GET"))
        return fileReply(request);
    return {405, "text/plain; charset=UTF-8", "Method Not Allowed", QString()};
}

FakeServer::Reply FakeServer::commandReply(const FakeRequest &request)
{
    // The port request has the word "", so a handler set for "" answers it. Words without an entry
    // get the default answer with status 200.
    const auto handler = m_handlers.constFind(request.commandWord);
    if (handler == m_handlers.constEnd())
        return {200, XML_TYPE, m_defaultAnswer, QString()};
    const FakeResponse response = (*handler)(request);
    return {validStatus(response.status), response.contentType, response.body, QString()};
}

// Looks in three places in a fixed order: in-memory files, then file makers, then the root folder.
// The path is checked and normalised first, so all three see the same form.
FakeServer::Reply FakeServer::fileReply(const FakeRequest &request)
{
    const Reply forbidden{403, "text/plain; charset=UTF-8", "Forbidden", QString()};
    const Reply notFound{404, "text/plain; charset=UTF-8", "Not Found", QString()};

    const QString &path = request.path;
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)) || path.contains(QLatin1Char('\\')))
        return forbidden;
    QStringList segments;
    // "/demo//./a.png" becomes "demo/a.png". A ".." segment is refused outright, even where it
    // would stay inside the root.
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".."))
            return forbidden;
        if (segment != QLatin1String("."))
            segments.append(segment);
    }
    const QString relative = segments.join(QLatin1Char('/'));

    const auto memory = m_files.constFind(QLatin1Char('/') + relative);
    if (memory != m_files.constEnd())
        return {200, memory->contentType, memory->data, QString()};
    // The longest prefix that holds the path makes it.
    const QString absolute = QLatin1Char('/') + relative;
    const FileMaker *maker = nullptr;
    // The hash has no useful order, so the longest match is tracked by hand. With "/demo/" and
    // "/demo/tms/" set, "/demo/tms/1.png" goes to the second.
    qsizetype longest = -1;
    for (auto it = m_fileMakers.cbegin(); it != m_fileMakers.cend(); ++it) {
        if (absolute.startsWith(it.key()) && it.key().size() > longest) {
            maker = &it.value();
            longest = it.key().size();
        }
    }
    if (maker) {
        // Once a prefix matches, its maker decides: nothing from it means 404, without a look in
        // the root folder.
        const std::optional<QPair<QByteArray, QByteArray>> made = (*maker)(absolute);
        if (!made)
            return notFound;
        return {200, made->second.isEmpty() ? mimeTypeFor(absolute) : made->second, made->first, QString()};
    }
    // Tested this late so that an in-memory file or a maker can still answer "/".
    if (segments.isEmpty())
        return notFound;

    const QFileInfo info(QDir(m_root).filePath(relative));
    if (!info.exists() || !info.isFile())
        return notFound;
    // A link inside the folder must not lead out of it.
    const QString canonicalRoot = QFileInfo(m_root).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    // The slash at the end of the root matters: without it a sibling such as "/data/sample2" would
    // pass as lying inside "/data/sample".
    if (canonicalRoot.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
        return forbidden;

    const QByteArray contentType = mimeTypeFor(canonical);
    // XML is read whole because replacing the token changes its length, which has to be known for
    // the header.
    if (info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
        QFile file(canonical);
        if (!file.open(QIODevice::ReadOnly))
            return {500, "text/plain; charset=UTF-8", "cannot read file", QString()};
        QByteArray data = file.readAll();
        data.replace(SERVER_URL_TOKEN, serverUrlFor(request));
        return {200, contentType, data, QString()};
    }
    // The data stays empty, and handle() opens the path and streams it from disk.
    return {200, contentType, QByteArray(), canonical};
}

// Queued faults come first and hit any request, uploads and file requests included. Then comes a
// fault of the exact path, and last one of the command word. The sources passed over keep their
// counts.
FakeFault FakeServer::takeFault(const FakeRequest &request)
{
    if (!m_nextFaults.isEmpty()) {
        const FakeFault fault = m_nextFaults.first().fault;
        // With a count of 2, the first request leaves 1 and the second brings it to 0, which
        // uncovers the next fault in the queue.
        if (--m_nextFaults.first().remaining <= 0)
            m_nextFaults.removeFirst();
        return fault;
    }
    if (m_pathFaults.contains(request.path))
        return takeKeyedFault(m_pathFaults, request.path);
    // Qt treats null and empty strings as equal keys, so without this test a file request would
    // take the fault meant for the word "".
    if (request.commandWord.isNull())
        return FakeFault();
    return takeKeyedFault(m_commandFaults, request.commandWord);
}

FakeFault FakeServer::takeKeyedFault(QHash<QString, PendingFault> &faults, const QString &key)
{
    const auto found = faults.find(key);
    if (found == faults.end())
        return FakeFault();
    // Copied before the count is lowered, since erasing the entry makes `found` invalid.
    const FakeFault fault = found->fault;
    // A remaining count of -1 is not lowered, so that fault stays until it is cleared or replaced.
    if (found->remaining > 0 && --found->remaining == 0)
        faults.erase(found);
    return fault;
}

QByteArray FakeServer::serverUrlFor(const FakeRequest &request) const
{
    // The host the client used, so the served settings point back here; only plain host:port texts.
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9.\\-\\[\\]:]{1,255}$"));
    const QString host = QString::fromLatin1(request.header("Host"));
    if (plainHost.match(host).hasMatch())
        return "http://" + host.toLatin1();
    return "http://127.0.0.1:" + QByteArray::number(m_port);
}
