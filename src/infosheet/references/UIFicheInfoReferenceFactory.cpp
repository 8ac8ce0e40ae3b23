/*
 * Compares the "type" of a node with the known kinds, makes the matching reference and gives it
 * the node's "id". Only the linked choice kind carries further attributes, and only in an edit
 * form. The other kinds differ by class alone.
 */
#include "infosheet/references/UIFicheInfoReferenceFactory.h"

#include "infosheet/references/UIFicheInfoReferenceComboLinked.h"
#include "infosheet/references/UIFicheInfoReferenceComment.h"
#include "infosheet/references/UIFicheInfoReferenceJoinTable.h"
#include "infosheet/references/UIFicheInfoReferenceMap.h"
#include "infosheet/references/UIFicheInfoReferencePlugin.h"
#include "infosheet/references/UIFicheInfoReferenceSearch.h"
#include "infosheet/references/UIFicheInfoReferenceStat.h"
#include "infosheet/references/UIFicheInfoReferenceTypes.h"

#include "protocol/log/DebugLogger.h"

namespace {

QString attribute(const pugi::xml_node& node, const char* name)
{
    // pugixml gives an empty text for an absent attribute, so a missing attribute and an empty one
    // cannot be told apart after this.
    return QString::fromUtf8(node.attribute(name).value());
}

} // namespace

std::shared_ptr<IUIFicheInfoReference> UIFicheInfoReferenceFactory::create(const pugi::xml_node& ref, bool isEdition)
{
    const QString type = attribute(ref, "type");
    std::shared_ptr<IUIFicheInfoReference> made;
    // Covers both a node without "type" and one whose "type" is empty.
    if (type.isEmpty()) {
        made = std::make_shared<UIFicheInfoReferenceBase>();
    } else if (type == UIFicheInfoReferenceTypes::MAP) {
        made = std::make_shared<UIFicheInfoReferenceMap>();
    } else if (type == UIFicheInfoReferenceTypes::SEARCH) {
        made = std::make_shared<UIFicheInfoReferenceSearch>();
    } else if (type == UIFicheInfoReferenceTypes::STAT) {
        made = std::make_shared<UIFicheInfoReferenceStat>();
    } else if (type == UIFicheInfoReferenceTypes::JOINTABLE) {
        made = std::make_shared<UIFicheInfoReferenceJoinTable>();
    } else if (type == UIFicheInfoReferenceTypes::PLUGIN) {
        made = std::make_shared<UIFicheInfoReferencePlugin>();
    } else if (type == UIFicheInfoReferenceTypes::COMMENT) {
        made = std::make_shared<UIFicheInfoReferenceComment>();
    } else if (type == UIFicheInfoReferenceTypes::LINKED_COMBO) {
        if (isEdition) {
            auto linked = std::make_shared<UIFicheInfoReferenceComboLinked>();
            linked->searchName = attribute(ref, "searchName");
            linked->filterName = attribute(ref, "filterName");
            linked->filterDepends = attribute(ref, "filterDepends");
            linked->nextLinked = attribute(ref, "nextLinked");
            made = std::move(linked);
        } else {
            // For reading, the id is still needed to get the element placed, so a plain reference
            // is made and the four settings are not read.
            made = std::make_shared<UIFicheInfoReferenceBase>();
        }
    } else {
        // The comparison is exact, so "map" ends here although "MAP" is known. The caller has to
        // expect null.
        DebugLogger::warn(UNKNOWN_TYPE_LOG + type, "UIFicheInfoReferenceFactory", "create");
        return nullptr;
    }
    // Shared by every branch that made a reference; without an "id" it holds an empty text.
    made->setId(attribute(ref, "id"));
    return made;
}
