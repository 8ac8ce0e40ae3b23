/*
 * Serves and edits the parcels of a SampleGround as geometry XML. The ground is the single store:
 * shapes() rereads it on each call, editLayerAnswer() writes the result as XML, and applyEdition()
 * turns edition texts into items with parseGeometryText(), then adds, replaces or removes ground
 * objects. Additions and edits are parsed and checked before the first write, so a refused edition
 * leaves the ground as it was. Beside the ground, the layer's own state is the next id to give.
 */
#include "FakeEditableLayer.h"

#include "SampleGround.h"

#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QStringList SECTIONS{"RECTANGLES", "ELLIPSES", "POLYGONES", "POINTS", "LIGNES", "TEXT", "HTMLTEXT"};

QByteArray num(double value)
{
    return QByteArray::number(value, 'g', 15);
}

QRectF boundsOf(const QList<QPointF>& points)
{
    QRectF bounds;
    for (const QPointF& p : points)
        bounds = bounds.isNull() ? QRectF(p, QSizeF(0, 0)) : bounds.united(QRectF(p, QSizeF(0, 0)));
    return bounds;
}

QPointF firstOf(const QList<QPointF>& points)
{
    return points.isEmpty() ? QPointF() : points.first();
}

bool readNumber(const QString& text, double* value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

// "x,y x,y " as the client writes a vertex list.
bool readVertices(const QString& text, QList<QPointF>* points)
{
    // Skipping empty parts absorbs the trailing space: "10,20 30,40 " gives two points. A blank
    // text succeeds with no points, so callers that need vertices must check for them.
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        double x = 0;
        double y = 0;
        if (xy.size() != 2 || !readNumber(xy[0], &x) || !readNumber(xy[1], &y))
            return false;
        points->append(QPointF(x, y));
    }
    return true;
}

// The caller chooses the centre; applyEdition() passes the first vertex of the shape.
QByteArray shapeElement(int id, int type, const QPointF& centre)
{
    const QByteArray layer = FakeEditableLayer::LAYER_NAME.toUtf8();
    return "<SHAPE><ID>" + QByteArray::number(id) + "</ID><LAYER>" + layer + "</LAYER><TYPE>"
           + QByteArray::number(type) + "</TYPE><EDITION_NAME>" + layer + "</EDITION_NAME><CENTERX>"
           + num(centre.x()) + "</CENTERX><CENTERY>" + num(centre.y()) + "</CENTERY></SHAPE>";
}

}

FakeEditableLayer::FakeEditableLayer()
    : m_ownGround(std::make_shared<SampleGround>(SampleGround::initial()))
    , m_ground(m_ownGround.get())
{
}

// m_ownGround stays null here, so the caller's ground must outlive the layer.
FakeEditableLayer::FakeEditableLayer(SampleGround& ground)
    : m_ground(&ground)
{
}

QMap<int, FakeEditableLayer::Shape> FakeEditableLayer::shapes() const
{
    QMap<int, Shape> found;
    for (const GroundObject& object : m_ground->objects(LAYER_NAME)) {
        bool numeric = false;
        const int id = object.id.toInt(&numeric);
        // Ids 1, 2 and those from 100 up pass; a parcel 7 is left out. An object without vertices
        // is skipped too, so code using this map can take the first vertex without a test. Only
        // the first part of an object is kept.
        if (numeric && (SURVEYED_PARCELS.contains(id) || id >= FIRST_ADDED_ID) && !object.parts.isEmpty()
            && !object.parts.first().isEmpty())
            found.insert(id, Shape{object.kind, object.parts.first()});
    }
    return found;
}

QByteArray FakeEditableLayer::editLayerAnswer(double west, double south, double width, double height) const
{
    const QRectF extent(west, south, width, height);
    QByteArray objects;
    const QMap<int, Shape> all = shapes();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const Shape& shape = it.value();
        if (shape.points.isEmpty() || !extent.intersects(boundsOf(shape.points).adjusted(-1, -1, 1, 1)))
            continue;
        const QPointF first = shape.points.first();
        QByteArray coord;
        QPointF previous = first;
        // Vertices after the first are written as steps from the one before: (10,20), (13,20),
        // (13,25) gives "3,0,0,5". The first vertex goes into `orig`, relative to the south-west
        // corner, and a single point leaves `coord` empty.
        for (int i = 1; i < shape.points.size(); ++i) {
            const QPointF d = shape.points[i] - previous;
            coord += (coord.isEmpty() ? "" : ",") + num(d.x()) + "," + num(d.y());
            previous = shape.points[i];
        }
        // With the steps above, a line ends as "3,0,0,5,".
        if (shape.type == LINE)
            coord += ",";
        const QPointF centre = boundsOf(shape.points).center();
        objects += "<o id=\"" + QByteArray::number(it.key()) + "\" c=\"" + num(centre.x()) + "," + num(centre.y())
                   + "\"><s type=\"" + QByteArray::number(shape.type) + "\" orig=\"" + num(first.x() - west) + ","
                   + num(first.y() - south) + "\" coord=\"" + coord + "\"/></o>";
    }
    return "<EDITLAYER><emprise x0=\"" + num(west) + "\" y0=\"" + num(south) + "\" w=\"" + num(width) + "\" h=\""
           + num(height) + "\"/><couche><nom>" + LAYER_NAME.toUtf8() + "</nom><styleSvg></styleSvg>" + objects
           + "</couche></EDITLAYER>";
}

// Section names act as state: each one sets the kind for the tokens that follow, until the next
// name. "POLYGONES:NOSHAPE@5_1@10,20 30,20 30,40 " gives one polygon of three vertices for object
// 5. On failure, items read earlier stay in the list, so callers must drop it.
bool FakeEditableLayer::parseGeometryText(const QString& text, QList<Item>* items)
{
    if (text.isEmpty())
        return true;
    QString section;
    for (const QString& token : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (SECTIONS.contains(token)) {
            section = token;
            continue;
        }
        // Texts carry no object; only shapes are kept.
        if (!token.startsWith(QLatin1String("NOSHAPE@")))
            continue;
        const QStringList parts = token.split(QLatin1Char('@'));
        // This check and the id check below come before the section is looked at, so a malformed
        // NOSHAPE token fails the text even in a section whose shapes are skipped.
        if (parts.size() < 3)
            return false;
        Item item;
        bool ok = false;
        // The id is what stands before the first underscore: "5_1" is object 5 and "-1_2" is -1.
        item.objectId = parts[1].section(QLatin1Char('_'), 0, 0).toInt(&ok);
        if (!ok)
            return false;
        // A point has its own form, one part per coordinate: "NOSHAPE@-1@cx=10@cy=20".
        if (section == QLatin1String("POINTS")) {
            double x = 0;
            double y = 0;
            if (parts.size() < 4 || !parts[2].startsWith(QLatin1String("cx=")) || !parts[3].startsWith(QLatin1String("cy="))
                || !readNumber(parts[2].mid(3), &x) || !readNumber(parts[3].mid(3), &y))
                return false;
            item.shape = Shape{POINT, {{x, y}}};
        } else if (section == QLatin1String("POLYGONES") || section == QLatin1String("LIGNES")) {
            if (parts[2] == QLatin1String("ISHOLE"))
                continue;
            item.shape.type = section == QLatin1String("LIGNES") ? LINE : POLYGON;
            if (!readVertices(parts[2], &item.shape.points))
                return false;
        } else {
            continue;
        }
        items->append(item);
    }
    return true;
}

bool FakeEditableLayer::applyEdition(const QString& added, const QString& edited, const QString& deleted,
                                     QByteArray* answer, QStringList* addedIds)
{
    QList<Item> addedItems;
    QList<Item> editedItems;
    // Both texts are parsed before anything is written; a bad edit therefore also stops the
    // additions sent with it.
    if (!parseGeometryText(added, &addedItems) || !parseGeometryText(edited, &editedItems))
        return false;
    for (const QList<Item>* items : {&addedItems, &editedItems})
        for (const Item& item : *items)
            if (item.shape.points.isEmpty())
                return false;
    QByteArray addedXml;
    QByteArray updatedXml;
    QByteArray deletedXml;
    // After every parcel of the ground, the layer's or not.
    for (const GroundObject& existing : m_ground->objects(LAYER_NAME))
        m_nextId = int(std::clamp<qint64>(existing.id.toLongLong() + 1, m_nextId, std::numeric_limits<int>::max()));
    // Taken before the additions are stored, so a shape added by this call cannot be edited or
    // deleted by the same call. It also keeps edits and deletions away from parcels outside the
    // layer.
    const QMap<int, Shape> held = shapes();
    for (const Item& item : addedItems) {
        // The loop above only ever raises m_nextId: with it at 100 and ids 1, 2 and 140 on the
        // ground, the next shape gets 141, and deleting 141 later does not bring the number back.
        const int id = m_nextId++;
        m_ground->add(GroundObject{LAYER_NAME, QString::number(id), QString(), item.shape.type, {item.shape.points}, {}});
        if (addedIds)
            addedIds->append(QString::number(id));
        addedXml += shapeElement(id, item.shape.type, firstOf(item.shape.points));
    }
    for (const Item& item : editedItems) {
        std::optional<GroundObject> object = m_ground->object(LAYER_NAME, QString::number(item.objectId));
        // An edit of an unknown object is passed over; the answer still says OK and simply does
        // not list it under UPDATED.
        if (!object || !held.contains(item.objectId))
            continue;
        // The object keeps its attributes and label; only its shape moves.
        object->kind = item.shape.type;
        object->parts = {item.shape.points};
        m_ground->replace(*object);
        updatedXml += shapeElement(item.objectId, item.shape.type, firstOf(item.shape.points));
    }
    for (const QString& id : deleted.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool numeric = false;
        const int objectId = id.section(QLatin1Char('_'), 0, 0).toInt(&numeric);
        // The `held` test comes first, so remove() is not called for a parcel the layer does not
        // hold.
        if (numeric && held.contains(objectId) && m_ground->remove(LAYER_NAME, QString::number(objectId)))
            deletedXml += "<ID>" + QByteArray::number(objectId) + "</ID>";
    }
    *answer = "<EDITIONTOOL><STATUS>OK</STATUS><ADDED>" + addedXml + "</ADDED><UPDATED>" + updatedXml
              + "</UPDATED><DELETED>" + deletedXml + "</DELETED></EDITIONTOOL>";
    return true;
}
