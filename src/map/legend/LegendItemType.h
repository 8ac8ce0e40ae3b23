/*
 * Names what an entry is; LegendItemLayerType separately names what draws its layer.
 */
#pragma once

#include <QString>

// Kinds of legend entries.
class LegendItemType {
public:
    static inline const QString GROUP_WITH_NO_CHILDREN = QStringLiteral("groupWithNoChildren");
    static inline const QString LAYER = QStringLiteral("layer");
    static inline const QString WEB_SERVICE = QStringLiteral("webservice");
};
