/*
 * Holds the three lists behind setters that all go through write(), which stores first and
 * notifies after. Listeners run inside the setter call and can read the new list back from the
 * model, or write it again.
 */
#include "infosheet/geocoding/GeocodingElementsModel.h"

#include "protocol/events/Event.h"

void GeocodingElementsModel::write(GeocodingShapeList& slot, const GeocodingShapeList& shapes, const QString& type)
{
    slot = shapes;
    Event changed(type);
    dispatchEvent(changed);
}

void GeocodingElementsModel::setDataProviderAdded(const GeocodingShapeList& shapes)
{
    write(m_added, shapes, DATA_PROVIDER_ADDED_CHANGE);
}

void GeocodingElementsModel::setDataProviderModified(const GeocodingShapeList& shapes)
{
    write(m_modified, shapes, DATA_PROVIDER_MODIFIED_CHANGE);
}

void GeocodingElementsModel::setDataProviderDeleted(const GeocodingShapeList& shapes)
{
    write(m_deleted, shapes, DATA_PROVIDER_DELETED_CHANGE);
}

void GeocodingElementsModel::reset()
{
    setDataProviderAdded({});
    setDataProviderModified({});
    setDataProviderDeleted({});
}
