#pragma once

#include "infosheet/references/IUIFicheInfoReference.h"

#include <QString>

#include <memory>

#include <pugixml.hpp>

// Makes the reference of a "ref" element by its "type".
class UIFicheInfoReferenceFactory {
public:
    static inline const QString UNKNOWN_TYPE_LOG =
        QStringLiteral("UIFicheInfoReferenceFactory::create: UIFicheInfoReferenceFactory::Type de référence inconnue : ");

    UIFicheInfoReferenceFactory() = delete;

    // A reference of the element's kind with its id; none (and a warning)
    // for a kind it has no reference for. A linked choice reference exists
    // only in an edit form; a sheet shown for reading gets a plain one.
    static std::shared_ptr<IUIFicheInfoReference> create(const pugi::xml_node& ref, bool isEdition);
};
