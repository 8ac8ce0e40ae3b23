#pragma once

#include "protocol/events/ManagerBase.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class GeolocationManager;
class QTcpSocket;

// The client end of the external GPS relay: a TCP connection to the relay on
// the loopback address, read only. Bytes are kept until they complete a JSON
// object, whatever the packet boundaries; each object's position goes to the
// geolocation manager. One relay connection at a time: a new reader closes
// the connection of the earlier one.
class ExternalGPSSensorManager : public ManagerBase {
    Q_OBJECT
public:
    static constexpr int NO_PORT = -1;
    // An unfinished object longer than this is dropped: no relay sends such.
    static constexpr int MAX_PENDING_BYTES = 64 * 1024;

    static inline const QString RELAY_ERROR_MESSAGE
        = QStringLiteral("Impossible de récupérer les informations GPS, veuillez démarrez l'application Quillon");
    static inline const QString BAD_PORT_LOG = QStringLiteral("Port du relais GPS invalide : ");
    static inline const QString DROPPED_LOG = QStringLiteral("Trame du relais GPS ignorée : ");
    static inline const QString NO_GEOLOCATION_LOG
        = QStringLiteral("Aucun gestionnaire de géolocalisation pour la position du relais GPS");

    // Opens the connection at once (nothing for NO_PORT).
    ExternalGPSSensorManager(int port, GeolocationManager* geolocationManager, QObject* parent = nullptr);
    ~ExternalGPSSensorManager() override;

    int port() const { return m_port; }
    // The reader whose connection is open, if any.
    static ExternalGPSSensorManager* current();
    bool isConnected() const;
    void close();

    // Takes every complete object off the front of `pending` (bytes before an
    // object's "{" are dropped); what remains is the start of an unfinished one.
    static QList<QByteArray> takeCompleteObjects(QByteArray& pending);
    // Hands one relay object to the geolocation manager.
    void handleObject(const QJsonObject& object);

private:
    void onReadyRead();
    void onError();
    void handlePacket(const QByteArray& bytes);

    int m_port;
    QPointer<GeolocationManager> m_geolocationManager;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_pending;
    bool m_errorShown = false;
};
