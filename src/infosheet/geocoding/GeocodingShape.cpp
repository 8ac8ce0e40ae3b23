/*
 * Holds the values of one shape read from the new-shapes answer and announces later changes to its
 * listeners. fromXml writes the fields directly, so a freshly read shape dispatches nothing, while
 * the setters go through change(), which compares, stores and then dispatches. displayType works
 * its label out from the type code at each call.
 */
#include "infosheet/geocoding/GeocodingShape.h"

#include "protocol/events/PropertyChangeEvent.h"

namespace {

QString childText(const pugi::xml_node& parent, const char* name)
{
    const pugi::xml_node child = parent.child(name);
    return child ? QString::fromUtf8(child.text().get()) : QString();
}

// For the centre this non-template overload wins over the template below, so listeners receive a
// plain QPointF, or an invalid QVariant for no centre, and not a wrapped std::optional.
QVariant toVariant(const std::optional<QPointF>& point)
{
    return point ? QVariant(*point) : QVariant();
}

template <class T>
QVariant toVariant(const T& value)
{
    return QVariant::fromValue(value);
}

}

GeocodingShapePtr GeocodingShape::fromXml(const pugi::xml_node& shape, bool isUpdate)
{
    auto made = std::make_shared<GeocodingShape>();
    if (const pugi::xml_node id = shape.child("ID")) {
        bool ok = false;
        const int value = QString::fromUtf8(id.text().get()).trimmed().toInt(&ok);
        // An unreadable id is no id: nothing may be asked or written for it.
        if (ok)
            made->m_id = value;
    }
    made->m_layerName = childText(shape, "LAYER");
    made->m_editionName = childText(shape, "EDITION_NAME");
    made->m_type = childText(shape, "TYPE");
    // The centre needs both coordinates; with only one of them it stays unset.
    if (shape.child("CENTERX") && shape.child("CENTERY"))
        made->m_center = QPointF(childText(shape, "CENTERX").toDouble(), childText(shape, "CENTERY").toDouble());
    made->m_isUpdate = isUpdate;
    return made;
}

template <class T>
void GeocodingShape::change(const QString& field, T& slot, const T& value)
{
    // An equal value ends here without an event: setId(7) on a new shape reports -1 then 7, and a
    // second setId(7) reports nothing.
    if (slot == value)
        return;
    const QVariant before = toVariant(slot);
    // Stored before the dispatch, so a listener that calls the getter already reads the new value;
    // the old one had to be copied first.
    slot = value;
    PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, field, before, toVariant(slot));
    dispatchEvent(event);
}

void GeocodingShape::setId(int id)
{
    change(ID, m_id, id);
}

void GeocodingShape::setLayerName(const QString& name)
{
    change(LAYER_NAME, m_layerName, name);
}

void GeocodingShape::setEditionName(const QString& name)
{
    change(EDITION_NAME, m_editionName, name);
}

void GeocodingShape::setType(const QString& type)
{
    change(TYPE, m_type, type);
}

void GeocodingShape::setCenter(const std::optional<QPointF>& center)
{
    change(CENTER, m_center, center);
}

void GeocodingShape::setIsUpdate(bool isUpdate)
{
    change(IS_UPDATE, m_isUpdate, isUpdate);
}

QString GeocodingShape::displayType() const
{
    if (m_type.isEmpty())
        return QStringLiteral("");
    // Codes are compared as text, so "08" matches nothing here and comes back as it is.
    if (m_type == QLatin1String("1") || m_type == QLatin1String("8"))
        return POINT_LABEL;
    if (m_type == QLatin1String("3") || m_type == QLatin1String("32"))
        return LINE_LABEL;
    if (m_type == QLatin1String("5") || m_type == QLatin1String("33"))
        return POLYGON_LABEL;
    return m_type;
}
