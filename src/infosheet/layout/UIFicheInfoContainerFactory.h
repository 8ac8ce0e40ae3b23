#pragma once

#include "infosheet/layout/IUIFicheInfoContainer.h"

#include <QString>

#include <pugixml.hpp>

// Makes the container of a "ct" element by its "type".
class UIFicheInfoContainerFactory {
public:
    static inline const QString UNKNOWN_TYPE_LOG = QStringLiteral("UIFicheInfoContainerFactory::Type de container inconnu : ");

    UIFicheInfoContainerFactory() = delete;

    // A tab or a fieldset with the element's id and label, still empty; none
    // (and a warning) for any other kind.
    static UIFicheInfoContainerPtr create(const pugi::xml_node& ct);
};
