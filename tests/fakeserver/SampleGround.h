#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// One object of the sample town, in map units (the sample's projection, same units as the
// extent of config.xml / "GetFirstExtent": about x 650000..660000, y 6854950..6871050).
struct GroundObject {
    static constexpr int POINT = 0;
    static constexpr int LINE = 1;
    static constexpr int POLYGON = 2;

    QString layer;                        // the layer name the sheets/legend use ("Ecoles", "Parcelles", ...)
    QString id;                           // the object's key on the server, unique within its layer
    QString name;                         // a label ("École Jules Ferry", "Rue de la Gare", ...)
    int kind = 0;                         // 0 point, 1 line, 2 polygon (as FakeEditableLayer::POINT/LINE/POLYGON)
    QList<QList<QPointF>> parts;          // one list of vertices per part/ring; a point has one part of one vertex
    QMap<QString, QString> attributes;    // field name -> value as the server stores it

    // Of every vertex; empty (null) without vertices.
    QRectF bounds() const;
    // The point itself, or the centre of the bounds.
    QPointF centre() const;
};

// The sample town: the one description every answer of the fake server reads (picture, tiles,
// sheets, searches, suggestions, proximity searches, editable layer, offline package).
// One instance per FakeServer (its state within one run); `initial()` is the description as
// shipped, never changed.
//
// The legend's layers (schools, streets, parcels) are what the map picture draws; the other
// layers (buildings, woods, water, fields) are the ground under them that only the base maps show.
class SampleGround {
public:
    static inline const QString SCHOOLS = QStringLiteral("Ecoles");
    static inline const QString STREETS = QStringLiteral("Voirie");
    static inline const QString PARCELS = QStringLiteral("Parcelles");
    static inline const QString BUILDINGS = QStringLiteral("Batiments");
    static inline const QString WOODS = QStringLiteral("Bois");
    static inline const QString WATER = QStringLiteral("Eau");
    static inline const QString FIELDS = QStringLiteral("Champs");

    static const SampleGround& initial();
    // The layers the legend shows, in drawing order (lowest first).
    static QStringList legendLayers();

    QRectF extent() const;                                   // of all objects
    QList<GroundObject> objects(const QString& layer = {}) const;   // every layer when empty
    std::optional<GroundObject> object(const QString& layer, const QString& id) const;
    QString add(GroundObject object);                         // gives a new id when empty; returns it ("" when the id is taken)
    bool replace(const GroundObject& object);                 // same layer+id; false when unknown
    bool remove(const QString& layer, const QString& id);
    bool setAttributes(const QString& layer, const QString& id, const QMap<QString, QString>& values); // merges
    quint64 version() const { return m_version; }            // grows at every change (for caches of drawings)

private:
    qsizetype indexOf(const QString& layer, const QString& id) const;

    QList<GroundObject> m_objects;
    quint64 m_version = 0;
};
