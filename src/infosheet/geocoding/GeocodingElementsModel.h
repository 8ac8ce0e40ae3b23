#pragma once

#include "infosheet/geocoding/GeocodingShape.h"
#include "protocol/events/EventDispatcher.h"

#include <QString>

// The queue of shapes to geocode: the added, modified and deleted shapes of
// the last validated edit. Every write of a list notifies its change, even
// when the same list is written again. The first added shape is the one
// being geocoded.
class GeocodingElementsModel : public EventDispatcher {
public:
    static inline const QString DATA_PROVIDER_ADDED_CHANGE = QStringLiteral("dataProviderAddedChange");
    static inline const QString DATA_PROVIDER_MODIFIED_CHANGE = QStringLiteral("dataProviderModifiedChange");
    static inline const QString DATA_PROVIDER_DELETED_CHANGE = QStringLiteral("dataProviderDeletedChange");

    const GeocodingShapeList& dataProviderAdded() const { return m_added; }
    void setDataProviderAdded(const GeocodingShapeList& shapes);
    const GeocodingShapeList& dataProviderModified() const { return m_modified; }
    void setDataProviderModified(const GeocodingShapeList& shapes);
    const GeocodingShapeList& dataProviderDeleted() const { return m_deleted; }
    void setDataProviderDeleted(const GeocodingShapeList& shapes);

    // Three empty lists, written in the order added, modified, deleted.
    void reset();

private:
    void write(GeocodingShapeList& slot, const GeocodingShapeList& shapes, const QString& type);

    GeocodingShapeList m_added;
    GeocodingShapeList m_modified;
    GeocodingShapeList m_deleted;
};
