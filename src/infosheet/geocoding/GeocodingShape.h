#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

#include <pugixml.hpp>

class GeocodingShape;
using GeocodingShapePtr = std::shared_ptr<GeocodingShape>;
using GeocodingShapeList = QList<GeocodingShapePtr>;

// One shape left by a geometry edit whose attributes are still to be entered.
// A change of value notifies "propertyChange" (PropertyChangeEvent) with the
// field's name.
class GeocodingShape : public EventDispatcher {
public:
    static constexpr int NO_ID = -1;

    static inline const QString ID = QStringLiteral("id");
    static inline const QString LAYER_NAME = QStringLiteral("layerName");
    static inline const QString EDITION_NAME = QStringLiteral("editionName");
    static inline const QString TYPE = QStringLiteral("type");
    static inline const QString CENTER = QStringLiteral("center");
    static inline const QString IS_UPDATE = QStringLiteral("isUpdate");

    static inline const QString POINT_LABEL = QStringLiteral("Ponctuel");
    static inline const QString LINE_LABEL = QStringLiteral("Linéaire");
    static inline const QString POLYGON_LABEL = QStringLiteral("Polygone");

    GeocodingShape() = default;

    // From a "SHAPE" of the new-shapes answer; each child is optional.
    static GeocodingShapePtr fromXml(const pugi::xml_node& shape, bool isUpdate = false);

    int id() const { return m_id; }
    void setId(int id);
    const QString& layerName() const { return m_layerName; }
    void setLayerName(const QString& name);
    // The geometry edit the shape comes from.
    const QString& editionName() const { return m_editionName; }
    void setEditionName(const QString& name);
    // The server's geometry type code.
    const QString& type() const { return m_type; }
    void setType(const QString& type);
    const std::optional<QPointF>& center() const { return m_center; }
    void setCenter(const std::optional<QPointF>& center);
    bool isUpdate() const { return m_isUpdate; }
    void setIsUpdate(bool isUpdate);

    // The geometry kind as the user reads it; unknown codes unchanged.
    QString displayType() const;

private:
    template <class T>
    void change(const QString& field, T& slot, const T& value);

    int m_id = NO_ID;
    QString m_layerName;
    QString m_editionName;
    QString m_type;
    std::optional<QPointF> m_center;
    bool m_isUpdate = false;
};

Q_DECLARE_METATYPE(GeocodingShapePtr)
