#pragma once

// Stand-in until the sample ground lands; same interface.

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

struct GroundObject {
    QString layer;
    QString id;
    QString name;
    int kind = 0;
    QList<QList<QPointF>> parts;
    QMap<QString, QString> attributes;
};

class SampleGround {
public:
    static const SampleGround& initial();
    QRectF extent() const;
    QList<GroundObject> objects(const QString& layer = {}) const;
    std::optional<GroundObject> object(const QString& layer, const QString& id) const;
    QString add(GroundObject object);
    bool replace(const GroundObject& object);
    bool remove(const QString& layer, const QString& id);
    bool setAttributes(const QString& layer, const QString& id, const QMap<QString, QString>& values);
    quint64 version() const { return m_version; }

private:
    QList<GroundObject> m_objects;
    quint64 m_version = 0;
};
