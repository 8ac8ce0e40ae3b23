#pragma once

#include "search/position/IPositionSource.h"

#include <QObject>

#include <memory>

class QGeoPositionInfo;
class QGeoPositionInfoSource;

// The device's sensor through QtPositioning.
class QtPositionSource : public QObject, public IPositionSource {
    Q_OBJECT
public:
    static inline const QString NO_SOURCE_LOG
        = QStringLiteral("Aucune source de position sur cet appareil : seul le relais GPS externe peut la donner");
    static inline const QString SOURCE_LOG = QStringLiteral("Source de position de l'appareil : ");
    static inline const QString SOURCE_ERROR_LOG = QStringLiteral("Erreur de la source de position : ");

    // The platform's default source, or none (logged) where QtPositioning has none.
    static std::unique_ptr<IPositionSource> create();

    explicit QtPositionSource(QGeoPositionInfoSource* source);
    ~QtPositionSource() override;

    QString description() const override;
    // This platform asks nothing of the user.
    void requestPermission(PermissionAnswer answer) override;
    void subscribe(int intervalMs, ReadingListener listener) override;
    void unsubscribe() override;

    // -1 where the source gives no accuracy.
    static PositionReading reading(const QGeoPositionInfo& info);

private:
    QGeoPositionInfoSource* m_source;
    ReadingListener m_listener;
};
