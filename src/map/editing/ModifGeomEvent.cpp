/*
 * Builds the edit events from a value list or an answer, and clones them.
 */
#include "map/editing/ModifGeomEvent.h"

ModifGeomEvent::ModifGeomEvent(const QString& type, const QVariantList& values)
    : Event(type, false, false)
{
    if (!values.isEmpty() && type != ON_MODIF_GEOM_VALIDATED)
        m_editionName = values.first().toString();
}

ModifGeomEvent::ModifGeomEvent(const QString& type, const XmlAnswer& xmlReturned)
    : Event(type, false, false)
    , m_xmlReturned(xmlReturned)
{
}

std::unique_ptr<Event> ModifGeomEvent::clone() const
{
    // The constructor takes only the type and the answer, so a field added later must be copied
    // here too.
    auto copy = std::make_unique<ModifGeomEvent>(type(), m_xmlReturned);
    copy->m_editionName = m_editionName;
    copy->m_isAdd = m_isAdd;
    copy->m_additionHash = m_additionHash;
    return copy;
}
