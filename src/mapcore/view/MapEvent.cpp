/*
 * Turns a loose list of QVariant values into the typed fields of a map event. The constructor
 * stores the list and runs read(), which picks a branch by type() and checks the kind of typed
 * values before storing them. A missing or unsuitable value raises no error: its field keeps the
 * default given in the class. clone() goes through the same constructor, so a copy is read in the
 * same way.
 */
#include "mapcore/view/MapEvent.h"

#include "protocol/util/NumberUtils.h"

namespace {
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isPoint(const QVariant& v)
{
    return v.typeId() == QMetaType::QPointF || v.typeId() == QMetaType::QPoint;
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

bool isExtent(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<MapExtent>();
}

// Only the exact pointer type matches: a layer stored as a pointer to its own class yields null.
IMapLayer* asLayer(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<IMapLayer*>() ? v.value<IMapLayer*>() : nullptr;
}

// Takes a list of doubles as it is, or converts a generic list item by item. An item that cannot
// be converted becomes 0, so the length is kept.
std::optional<QList<double>> asList(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QList<double>>())
        return v.value<QList<double>>();
    if (v.typeId() == QMetaType::QVariantList) {
        QList<double> list;
        for (const QVariant& item : v.toList())
            list.append(item.toDouble());
        return list;
    }
    return std::nullopt;
}

QString asText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return NumberUtils::toText(v.toDouble());
    return v.toString();
}

// Any value read as a truth value: present, non-zero, non-empty.
bool truthy(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (isNumber(v))
        return v.toDouble() != 0;
    if (isText(v))
        return !v.toString().isEmpty();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return true;
}
}

MapEvent::MapEvent(const QString& type, const QVariantList& values)
    : Event(type, true, true), m_values(values)
{
    read();
}

// Fields are read afresh from m_values, so a change made to a public field after construction does
// not reach the copy.
std::unique_ptr<Event> MapEvent::clone() const
{
    return std::make_unique<MapEvent>(type(), m_values);
}

void MapEvent::read()
{
    const QVariantList& v = m_values;
    const QString& t = type();
    // Past the end this gives an invalid QVariant, which the kind checks refuse, so the branches
    // can ask for a position without testing the size.
    auto at = [&v](qsizetype i) { return i < v.size() ? v[i] : QVariant(); };

    if (t == INITIALIZED || t == LAYER_SELECTED) {
        if (IMapLayer* layer = asLayer(at(0))) {
            mapLayer = layer;
            if (v.size() > 1 && !at(1).toString().isEmpty())
                index = at(1).toString();
        }
    } else if (t == PANNED) {
        if (isPoint(at(0)))
            panDelta = at(0).toPointF();
    } else if (t == LAYER_ADDED || t == LAYER_DELETED) {
        if (!v.isEmpty())
            mapId = asText(at(0));
        if (v.size() > 1)
            layerType = asText(at(1));
    } else if (t == ZOOMED_BY) {
        if (isNumber(at(0))) {
            zoomDelta = at(0).toDouble();
            if (isPoint(at(1)))
                zoomPoint = at(1).toPointF();
        }
    } else if (t == ON_EXTENT_CHANGED || t == EXTENT_CHANGED || t == GET_VY_SERVER_IMAGE) {
        if (isExtent(at(0))) {
            newExtent = at(0).value<MapExtent>();
            // Later values count only when the second is an extent too. With (A, B, false),
            // previousExtent becomes B, useTransitions false, and centerPoint stays empty.
            if (isExtent(at(1))) {
                previousExtent = at(1).value<MapExtent>();
                // The size is tested because truthy() of an absent value is false, while the
                // default here is true.
                if (v.size() > 2)
                    useTransitions = truthy(at(2));
                if (isPoint(at(3)))
                    centerPoint = at(3).toPointF();
                fromMap = truthy(at(4));
            }
        }
    } else if (t == START_ZOOMING || t == STOP_ZOOMING) {
        if (isNumber(at(0)))
            zoomLevel = at(0).toDouble();
    } else if (t == RESIZED) {
        if (auto list = asList(at(0))) {
            newSize = *list;
            if (isPoint(at(1)))
                oldSize = at(1).toPointF();
        }
    } else if (t == COPYRIGHT_CHANGED) {
        if (isText(at(0)))
            newCopyright = at(0).toString();
    } else if (t == BEGIN_EXTENT_CHANGE) {
        if (isExtent(at(0)))
            oldExtent = at(0).value<MapExtent>();
    } else if (t == MAP_PROVIDER_CHANGED) {
        if (at(0).metaType() == QMetaType::fromType<IMapProvider*>())
            newMapProvider = at(0).value<IMapProvider*>();
    } else if (t == SCALE_CHANGED) {
        if (isNumber(at(0)))
            newScale = at(0).toDouble();
    } else if (t == GET_VY_SERVER_IMAGE_READY) {
        if (isText(at(0)))
            urlNewImage = at(0).toString();
    } else if (!v.isEmpty()) {
        // Types without a branch of their own end here, such as ON_CLICKED_NO_PAN: (QPointF(10,
        // 20), 5) gives clickCoord (10, 20) and tolerance 5.
        if (isPoint(at(0)))
            clickCoord = at(0).toPointF();
        if (isNumber(at(1)))
            tolerance = at(1).toDouble();
    }
}
