#pragma once

#include "FakeFault.h"
#include "FakeRequest.h"
#include "FakeResponse.h"
#include "SampleGround.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

// A real HTTP server on 127.0.0.1 standing in for the map server in tests and by hand.
// GET serves files from a root folder (the sample applications by default) and from
// in-memory files; POST to the command path is answered from a table keyed by the
// command word; POST to the upload path takes multipart uploads. Every request is
// recorded, and faults can be injected for the next requests or for a command word.
class FakeServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    static inline const QString COMMAND_PATH = QStringLiteral("/cgi-bin/net2java.pl");
    static inline const QString UPLOAD_PATH = QStringLiteral("/cgi-bin/upload.pl");
    static inline const QString SAMPLE_APPLICATION = QStringLiteral("demo");
    // Served XML files have this text replaced by "http://" + the host the client asked for.
    static inline const QByteArray SERVER_URL_TOKEN = QByteArrayLiteral("@SERVER_URL@");
    static inline const QByteArray DEFAULT_ANSWER =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OK/>");
    static constexpr qint64 DEFAULT_CHUNK_SIZE = 64 * 1024;
    static constexpr quint16 DEFAULT_PORT = 8080;

    explicit FakeServer(QObject *parent = nullptr);
    explicit FakeServer(const QString &rootFolder, QObject *parent = nullptr);
    ~FakeServer() override;

    // The sample folder shipped with the sources (one sub-folder per application).
    static QString sampleRoot();

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port is taken.
    bool listen(quint16 port = 0);
    // Stops listening and drops every open connection, as a lost network
    // does; listen(port) takes the same port again. Answers, files, faults
    // and the record stay.
    void close();
    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString rootFolder() const { return m_root; }
    // Sub-folders of the root that hold an xml/config.xml.
    QStringList applications() const;

    QUrl baseUrl() const;
    QUrl url(const QString &path) const;
    QUrl applicationUrl(const QString &application = SAMPLE_APPLICATION) const;
    QUrl commandUrl() const { return url(m_commandPath); }
    QUrl uploadUrl() const { return url(m_uploadPath); }

    void setCommandPath(const QString &path) { m_commandPath = path; }
    QString commandPath() const { return m_commandPath; }
    void setUploadPath(const QString &path) { m_uploadPath = path; }
    QString uploadPath() const { return m_uploadPath; }

    // Command answers. The word of a body without ACTION (the port request) is "".
    void setAnswer(const QString &word, const QByteArray &body);
    void setHandler(const QString &word, Handler handler);
    // The handler of a word, none when it has none: an answer set later can
    // wrap the one it replaces.
    Handler handler(const QString &word) const { return m_handlers.value(word); }
    void removeAnswer(const QString &word);
    void clearAnswers();
    void setDefaultAnswer(const QByteArray &body) { m_defaultAnswer = body; }
    QByteArray defaultAnswer() const { return m_defaultAnswer; }

    // Files served before the root folder's, by exact path ("/demo/tiles/a.png").
    void setFile(const QString &path, const QByteArray &data, const QByteArray &contentType = QByteArray());
    void removeFile(const QString &path);
    // Files made when first asked for, under a path prefix ("/demo/tms/plan/"): the maker gets the
    // whole path and gives the data and type, or nothing (404). In-memory files come first.
    using FileMaker = std::function<std::optional<QPair<QByteArray, QByteArray>>(const QString &path)>;
    void setFileMaker(const QString &prefix, FileMaker maker);
    void removeFileMaker(const QString &prefix);
    // Bodies go out in chunks of this size, with an optional pause between chunks.
    void setChunkSize(qint64 bytes) { m_chunkSize = qMax<qint64>(1, bytes); }
    qint64 chunkSize() const { return m_chunkSize; }
    void setChunkInterval(int ms) { m_chunkIntervalMs = qMax(0, ms); }

    // Faults. Next-request faults apply in the order given, before any command-word fault.
    void failNext(const FakeFault &fault, int count = 1);
    // count -1: every command with that word until cleared.
    void failCommand(const QString &word, const FakeFault &fault, int count = -1);
    // count -1: every request of that exact path ("/tms/plan/2/1/3.png") until cleared.
    void failPath(const QString &path, const FakeFault &fault, int count = -1);
    void clearFaults();

    // The record.
    QList<FakeRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    FakeRequest lastRequest() const { return m_requests.isEmpty() ? FakeRequest() : m_requests.last(); }
    // Command posts, all of them or those of one word.
    QList<FakeRequest> commands(const QString &word = QString()) const;
    QList<FakeUpload> uploads() const;
    // Uploads the script kept (no fault injected, or only the answer dropped), in order; those of
    // one "uploadDir" only when one is given. The sample's media lists add them.
    QList<FakeUpload> storedUploads(const QString &uploadDir = QString()) const;
    void clearStoredUploads() { m_storedUploads.clear(); }
    // Spins the event loop until `count` requests are recorded; false on timeout.
    bool waitForRequests(int count, int timeoutMs = 5000);
    void clearRequests() { m_requests.clear(); }

    // The sample town as this server keeps it: a copy of SampleGround::initial() made with the
    // server, which the answers that change data change and the pictures and tiles are drawn from.
    SampleGround &ground() { return m_ground; }
    const SampleGround &ground() const { return m_ground; }

    // Pictures and tiles drawn as a colour chequer whose colour tells where on the ground (or in
    // which tile) a pixel lies, for the tests of placement; off: drawn from the ground.
    void setChequer(bool on) { m_chequer = on; }
    bool chequer() const { return m_chequer; }

    // Time spent building and starting answers since the last reset, in
    // nanoseconds: the server's own share of a run beside the client.
    qint64 handlingNanoseconds() const { return m_handlingNs; }
    void resetHandlingTime() { m_handlingNs = 0; }

signals:
    void requestReceived(const FakeRequest &request);

private:
    struct Reply {
        int status = 200;
        QByteArray contentType;
        QByteArray data;
        QString filePath; // streamed from disk when set
    };
    struct PendingFault {
        FakeFault fault;
        int remaining = -1;
    };
    struct MemoryFile {
        QByteArray data;
        QByteArray contentType;
    };

    void makeHttpServer();
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    FakeRequest record(const QHttpServerRequest &request) const;
    Reply route(const FakeRequest &request);
    Reply commandReply(const FakeRequest &request);
    Reply fileReply(const FakeRequest &request);
    FakeFault takeFault(const FakeRequest &request);
    static FakeFault takeKeyedFault(QHash<QString, PendingFault> &faults, const QString &key);
    QByteArray serverUrlFor(const FakeRequest &request) const;

    std::unique_ptr<QHttpServer> m_http;
    QString m_root;
    quint16 m_port = 0;
    QString m_commandPath = COMMAND_PATH;
    QString m_uploadPath = UPLOAD_PATH;
    QHash<QString, Handler> m_handlers;
    QByteArray m_defaultAnswer = DEFAULT_ANSWER;
    QHash<QString, MemoryFile> m_files;
    QHash<QString, FileMaker> m_fileMakers;
    qint64 m_chunkSize = DEFAULT_CHUNK_SIZE;
    qint64 m_handlingNs = 0;
    int m_chunkIntervalMs = 0;
    QList<PendingFault> m_nextFaults;
    QList<FakeUpload> m_storedUploads;
    QHash<QString, PendingFault> m_commandFaults;
    QHash<QString, PendingFault> m_pathFaults;
    QList<FakeRequest> m_requests;
    SampleGround m_ground = SampleGround::initial();
    bool m_chequer = false;
};
