#pragma once

#include <QString>

class MapContainer;
class NotStaticScaleBase;

// The scale bar styles, named by the layer option "ScaleType".
class ScaleTypes {
public:
    static inline const QString IMAGE = QStringLiteral("Image Scale");
    static inline const QString VECTOR_CLASSIC = QStringLiteral("Vector Classic");
    static inline const QString VECTOR_GOOGLE = QStringLiteral("Vector Gmaps Style");
    static inline const QString VECTOR_YAHOO = QStringLiteral("Vector Yahoo Maps Style");
    static inline const QString VECTOR_MAPQUEST = QStringLiteral("Vector MapQuest Style");

    // The bar of that style, names compared exactly; any other name gives the
    // "Image Scale" style.
    static NotStaticScaleBase* create(const QString& type, MapContainer* container);
};
