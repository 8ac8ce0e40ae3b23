#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

// The editable layer of the sample application as the map server keeps it:
// "EditLayer" gives its shapes in the server's geometry XML, "EditionTool"
// applies the added, edited and deleted geometry texts and answers what it
// did. One geometry per object; inner rings are not kept.
class FakeEditableLayer {
public:
    static inline const QString LAYER_NAME = QStringLiteral("Parcelles");
    // Geometry kinds of the geometry XML.
    static constexpr int POINT = 0;
    static constexpr int LINE = 1;
    static constexpr int POLYGON = 2;

    struct Shape {
        int type = POLYGON;
        QList<QPointF> points;
    };

    // Two square parcels near the south-west corner of the sample map.
    FakeEditableLayer();

    const QMap<int, Shape>& shapes() const { return m_shapes; }
    // The shapes that touch the extent, relative to its south-west corner.
    QByteArray editLayerAnswer(double west, double south, double width, double height) const;
    // Applies the three texts of a validation; false, changing nothing, when
    // a text cannot be read.
    bool applyEdition(const QString& added, const QString& edited, const QString& deleted, QByteArray* answer);

    // The items of a geometry text: object id (-1 for a temporary one of an
    // addition, as the client numbers them), kind and vertices.
    struct Item {
        int objectId = -1;
        Shape shape;
    };
    static bool parseGeometryText(const QString& text, QList<Item>* items);

private:
    QMap<int, Shape> m_shapes;
    int m_nextId = 100;
};
