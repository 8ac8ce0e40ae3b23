/*
 * Reads a byte stream from a local TCP socket, cuts it into JSON objects and passes their position
 * or direction to the geolocation manager. Bytes go from onReadyRead through takeCompleteObjects,
 * with the unfinished rest kept in m_pending, then through handlePacket to handleObject. A single
 * shared pointer names the reader in use; the constructor sets it and close clears it. Only the
 * constructor creates a socket, so a closed reader stays closed.
 */
#include "search/position/ExternalGPSSensorManager.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"
#include "search/position/GeolocationManager.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTcpSocket>

#include <cmath>
#include <optional>

namespace {

// Being a QPointer, it reads as null once the reader it names is destroyed.
QPointer<ExternalGPSSensorManager>& currentReader()
{
    static QPointer<ExternalGPSSensorManager> reader;
    return reader;
}

// A number, or a text that reads as one; none otherwise.
std::optional<double> numberOf(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// The limits themselves are accepted: with a limit of 90, both 90 and -90 pass and 90.1 does not.
bool isCoordinate(double value, double limit)
{
    return std::isfinite(value) && std::abs(value) <= limit;
}

} // namespace

ExternalGPSSensorManager::ExternalGPSSensorManager(int port, GeolocationManager* geolocationManager, QObject* parent)
    : ManagerBase(parent), m_port(port), m_geolocationManager(geolocationManager)
{
    // Leaves before the range check and the takeover below, so this value logs no error and does
    // not disturb a reader already at work.
    if (port == NO_PORT)
        return;
    if (port <= 0 || port > 65535) {
        DebugLogger::error(BAD_PORT_LOG + QString::number(port), this, QStringLiteral("ExternalGPSSensorManager"));
        return;
    }
    if (ExternalGPSSensorManager* earlier = currentReader(); earlier && earlier != this)
        earlier->close();
    currentReader() = this;
    m_socket = new QTcpSocket(this);
    // Connected before connectToHost, so that no early failure or data is missed.
    connect(m_socket, &QTcpSocket::readyRead, this, &ExternalGPSSensorManager::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ExternalGPSSensorManager::onError);
    // The relay runs on this device: never a name that could resolve elsewhere.
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port), QIODevice::ReadOnly);
}

ExternalGPSSensorManager::~ExternalGPSSensorManager()
{
    close();
}

ExternalGPSSensorManager* ExternalGPSSensorManager::current()
{
    return currentReader().data();
}

bool ExternalGPSSensorManager::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ExternalGPSSensorManager::close()
{
    // Cleared only while it still names this reader: an older one destroyed later must not
    // unregister its successor.
    if (currentReader() == this)
        currentReader() = nullptr;
    if (!m_socket)
        return;
    // Our own closing is no relay failure.
    m_socket->disconnect(this);
    m_socket->abort();
    // Deletion is deferred because close may be reached from a slot that this socket's own signal
    // is still running.
    m_socket->deleteLater();
    m_socket = nullptr;
    m_pending.clear();
}

void ExternalGPSSensorManager::onError()
{
    DebugLogger::warn(m_socket ? m_socket->errorString() : QString(), this, QStringLiteral("onError"));
    // Each failure is logged, but the user is alerted once per reader.
    if (m_errorShown)
        return;
    m_errorShown = true;
    VyAlert::error(RELAY_ERROR_MESSAGE);
}

void ExternalGPSSensorManager::onReadyRead()
{
    if (!m_socket)
        return;
    const QByteArray arrived = m_socket->readAll();
    // Must be read before the append. With nothing pending, the arrival was already scanned on its
    // own and a second scan would find nothing more.
    const bool hadPending = !m_pending.isEmpty();
    m_pending += arrived;
    QList<QByteArray> objects = takeCompleteObjects(m_pending);
    if (objects.isEmpty() && hadPending) {
        // A broken start never ends: an arrival complete on its own wins over it.
        QByteArray alone = arrived;
        QList<QByteArray> fresh = takeCompleteObjects(alone);
        if (!fresh.isEmpty()) {
            DebugLogger::debug(DROPPED_LOG + QString::fromLatin1(m_pending.left(80)), this,
                               QStringLiteral("onReadyRead"));
            objects = fresh;
            m_pending = alone;
        }
    }
    // Checked after the complete objects are taken out, so a large arrival of whole objects is not
    // dropped, only an overlong unfinished rest.
    if (m_pending.size() > MAX_PENDING_BYTES) {
        DebugLogger::warn(DROPPED_LOG + QString::fromLatin1(m_pending.left(80)), this, QStringLiteral("onReadyRead"));
        m_pending.clear();
    }
    for (const QByteArray& object : std::as_const(objects))
        handlePacket(object);
}

QList<QByteArray> ExternalGPSSensorManager::takeCompleteObjects(QByteArray& pending)
{
    QList<QByteArray> objects;
    qsizetype start = -1;
    qsizetype consumed = 0;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // One pass tracking brace depth. For x{"a":"}"}{"b" it drops the x, returns {"a":"}"} and
    // leaves {"b" in pending.
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const char c = pending.at(i);
        if (start < 0) {
            // Anything between objects is dropped.
            if (c == '{') {
                start = i;
                depth = 1;
            }
            // Outside an object everything up to here may go; once one opens, consumed stays at
            // its brace so that an unfinished object survives the removal below.
            consumed = start < 0 ? i + 1 : start;
            continue;
        }
        // Braces inside a string do not count, and a quote after a backslash does not end the
        // string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0) {
            objects << pending.mid(start, i + 1 - start);
            start = -1;
            consumed = i + 1;
        }
    }
    pending.remove(0, consumed);
    return objects;
}

void ExternalGPSSensorManager::handlePacket(const QByteArray& bytes)
{
    // The relay writes ISO-8859-1.
    const QString text = QString::fromLatin1(bytes);
    QJsonParseError error;
    // QJsonDocument reads only UTF-8, so the text is encoded again; an accented Latin-1 byte
    // passed on directly would fail to parse.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        DebugLogger::debug(DROPPED_LOG + text.left(80), this, QStringLiteral("handlePacket"));
        return;
    }
    handleObject(document.object());
}

void ExternalGPSSensorManager::handleObject(const QJsonObject& object)
{
    if (!m_geolocationManager) {
        DebugLogger::error(NO_GEOLOCATION_LOG, this, QStringLiteral("handleObject"));
        return;
    }
    const std::optional<double> lat = numberOf(object.value(QLatin1String("lat")));
    const std::optional<double> lon = numberOf(object.value(QLatin1String("lon")));
    // Two non-zero coordinates make this a position object, and a direction in the same object is
    // then not read, even if the position is out of range. A missing or zero coordinate leads on
    // to the direction.
    if (lat && lon && *lat != 0 && *lon != 0) {
        // West and south are positions too; only impossible values are dropped.
        if (isCoordinate(*lat, 90) && isCoordinate(*lon, 180))
            m_geolocationManager->setPositionExternal(*lat, *lon);
        return;
    }
    const std::optional<double> direction = numberOf(object.value(QLatin1String("direction")));
    if (direction && *direction != 0)
        m_geolocationManager->setDirectionExternal(*direction);
}
