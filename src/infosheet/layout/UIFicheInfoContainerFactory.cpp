/*
 * Turns a "ct" element into an empty tab or fieldset, choosing by its type attribute and copying
 * its id and label; child elements are not read here.
 */
#include "infosheet/layout/UIFicheInfoContainerFactory.h"

#include "infosheet/layout/UIFicheInfoContainerFieldset.h"
#include "infosheet/layout/UIFicheInfoContainerTab.h"
#include "infosheet/layout/UIFicheInfoContainerTypes.h"

#include "protocol/log/DebugLogger.h"

UIFicheInfoContainerPtr UIFicheInfoContainerFactory::create(const pugi::xml_node& ct)
{
    const QString type = QString::fromUtf8(ct.attribute("type").value());
    UIFicheInfoContainerPtr made;
    if (type == UIFicheInfoContainerTypes::TAB) {
        made = std::make_shared<UIFicheInfoContainerTab>();
    } else if (type == UIFicheInfoContainerTypes::FIELDSET) {
        made = std::make_shared<UIFicheInfoContainerFieldset>();
    } else {
        // The match is case-sensitive, so "Tab" also ends here; callers must be ready for a null
        // container.
        DebugLogger::warn(UNKNOWN_TYPE_LOG + type, "UIFicheInfoContainerFactory", "create");
        return nullptr;
    }
    // pugixml yields empty text for an absent attribute, so a missing id or label becomes an empty
    // string and is not an error.
    made->setId(QString::fromUtf8(ct.attribute("id").value()));
    made->setLabel(QString::fromUtf8(ct.attribute("label").value()));
    return made;
}
