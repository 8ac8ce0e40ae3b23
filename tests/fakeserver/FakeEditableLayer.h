#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

class SampleGround;

// The editable layer of the sample application as the map server keeps it,
// the parcels of the ground under survey (SURVEYED_PARCELS, and those its
// editions add; the town's other parcels are drawn, not edited): "EditLayer"
// gives its shapes in the server's
// geometry XML, "EditionTool" applies the added, edited and deleted geometry
// texts to the ground and answers what it did. One geometry per object; inner
// rings are not kept. A text that does not read, or a shape without vertices
// or with a coordinate that is not a finite number, changes nothing.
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

    // On a copy of the ground as shipped.
    FakeEditableLayer();
    // On a server's ground, which the editions change.
    explicit FakeEditableLayer(SampleGround& ground);

    SampleGround& ground() const { return *m_ground; }
    // The layer's objects that the layer can edit (those with a numeric id and a shape), by id.
    QMap<int, Shape> shapes() const;
    // The shapes that touch the extent, relative to its south-west corner.
    QByteArray editLayerAnswer(double west, double south, double width, double height) const;
    // Applies the three texts of a validation; false, changing nothing, when
    // a text cannot be read.
    // `addedIds` receives the ids given to the added shapes, in order.
    bool applyEdition(const QString& added, const QString& edited, const QString& deleted, QByteArray* answer,
                      QStringList* addedIds = nullptr);

    // The items of a geometry text: object id (-1 for a temporary one of an
    // addition, as the client numbers them), kind and vertices.
    struct Item {
        int objectId = -1;
        Shape shape;
    };
    static bool parseGeometryText(const QString& text, QList<Item>* items);

    // The id the first added shape takes.
    static constexpr int FIRST_ADDED_ID = 100;
    // The parcels of the ground the layer holds from the start.
    static inline const QList<int> SURVEYED_PARCELS = {1, 2};

private:
    std::shared_ptr<SampleGround> m_ownGround;
    SampleGround* m_ground = nullptr;
    // Ids are never given twice, even after a deletion.
    int m_nextId = FIRST_ADDED_ID;
};
