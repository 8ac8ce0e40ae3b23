/*
 * Reads a presentation into a tree of containers and references, then draws on that tree when the
 * elements are placed. buildLayout has to run before initLayout: isShown finds no reference in an
 * empty tree and refuses every element. After the base class has done its placement, initLayout
 * walks the same two container levels again and hands each reference to applyReference, which
 * matches elements by name.
 */
#include "infosheet/layout/UIFicheInfoLayoutExtended.h"

#include "infosheet/references/IUIFicheInfoReference.h"
#include "infosheet/layout/UIFicheInfoContainerFactory.h"
#include "infosheet/references/UIFicheInfoReferenceComboLinked.h"
#include "infosheet/references/UIFicheInfoReferenceFactory.h"
#include "infosheet/rows/UIFicheInfoRowComboBoxLinked.h"

#include <vector>

void UIFicheInfoLayoutExtended::buildLayout(const pugi::xml_node& xml, IUIFicheInfoContainer* container,
                                            bool isEdition)
{
    if (!xml || !container)
        return;
    // An explicit stack: a presentation nested as deep as the answer allows
    // must not exhaust the call stack. Each container is filled in document
    // order, and added to its parent before the next sibling is read.
    struct Level {
        pugi::xml_node node;
        // Does not own the container, which has to stay alive until its level is popped.
        IUIFicheInfoContainer* container;
    };
    std::vector<Level> pending{{xml.first_child(), container}};
    while (!pending.empty()) {
        Level& level = pending.back();
        const pugi::xml_node child = level.node;
        // The end of a sibling list. A container without children pushes a null node and is popped
        // here on the next turn.
        if (!child) {
            pending.pop_back();
            continue;
        }
        // Everything needed from `level` is taken, and its cursor moved on, before the push below;
        // when the child level is popped, reading resumes at the next sibling.
        IUIFicheInfoContainer* into = level.container;
        level.node = child.next_sibling();
        if (child.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(child.name());
        if (name == CONTAINER) {
            if (UIFicheInfoContainerPtr made = UIFicheInfoContainerFactory::create(child)) {
                into->addContainer(made);
                pending.push_back({child.first_child(), made.get()}); // may move `level`
            }
        } else if (name == REFERENCE) {
            // An unknown type yields null: that reference is dropped and reading goes on.
            if (UIFicheInfoReferencePtr made = UIFicheInfoReferenceFactory::create(child, isEdition))
                into->addReference(made);
        }
    }
}

bool UIFicheInfoLayoutExtended::isShown(const IUIFicheInfoElement& element) const
{
    const QString name = element.getName();
    // Only depth two counts: a reference directly under a top-level container, or three containers
    // deep, does not make its element shown.
    for (const UIFicheInfoContainerPtr& top : containers()) {
        for (const UIFicheInfoContainerPtr& second : top->containers()) {
            for (const UIFicheInfoReferencePtr& reference : second->references()) {
                if (reference->id() == name)
                    return true;
            }
        }
    }
    return false;
}

void UIFicheInfoLayoutExtended::initLayout(const QList<UIFicheInfoElementPtr>& elements, QWidget* group,
                                           const UIFicheInfoLayoutOptions& options)
{
    // The settings are applied after the placement and to the full element list, so a row can
    // receive them even when isShown refuses it.
    UIFicheInfoLayoutBase::initLayout(elements, group, options);
    if (elements.isEmpty())
        return;
    // Later wins: a top-level container's own references over those of its
    // second-level containers, a later container over an earlier one.
    for (const UIFicheInfoContainerPtr& top : containers()) {
        for (const UIFicheInfoContainerPtr& second : top->containers()) {
            for (const UIFicheInfoReferencePtr& reference : second->references())
                applyReference(reference, elements);
        }
        for (const UIFicheInfoReferencePtr& reference : top->references())
            applyReference(reference, elements);
    }
}

void UIFicheInfoLayoutExtended::applyReference(const UIFicheInfoReferencePtr& reference,
                                               const QList<UIFicheInfoElementPtr>& elements)
{
    // Null for the other kinds, which have no settings to copy.
    const auto* linked = dynamic_cast<const UIFicheInfoReferenceComboLinked*>(reference.get());
    if (!linked)
        return;
    for (const UIFicheInfoElementPtr& element : elements) {
        if (!element || element->getName() != linked->id())
            continue;
        // All four settings are overwritten, empty ones included: if a later reference to the same
        // row lacks "filterName", the name set by an earlier one is cleared.
        if (auto* row = dynamic_cast<UIFicheInfoRowComboBoxLinked*>(element.get())) {
            row->searchName = linked->searchName;
            row->filterName = linked->filterName;
            row->filterDepends = linked->filterDepends;
            row->nextLinked = linked->nextLinked;
        }
        // The search ends at the first element of that name, even if it is not a linked choice
        // row; later duplicates are left alone.
        return;
    }
}
