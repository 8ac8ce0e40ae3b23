/*
 * Turns the layout XML into a tree of containers and references, then uses that tree to decide
 * which elements are shown and to configure linked combo boxes. The tree has to be built before
 * isShown or initLayout is called, since both walk containers(). References are tied to elements
 * by comparing the reference id with the element name.
 */
#include "infosheet/UIFicheInfoLayoutExtended.h"

#include "infosheet/IUIFicheInfoReference.h"
#include "infosheet/UIFicheInfoContainerFactory.h"
#include "infosheet/UIFicheInfoReferenceComboLinked.h"
#include "infosheet/UIFicheInfoReferenceFactory.h"
#include "infosheet/UIFicheInfoRowComboBoxLinked.h"

void UIFicheInfoLayoutExtended::buildLayout(const pugi::xml_node& xml, IUIFicheInfoContainer* container,
                                            bool isEdition)
{
    if (!xml || !container)
        return;
    for (pugi::xml_node child = xml.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(child.name());
        if (name == CONTAINER) {
            if (UIFicheInfoContainerPtr made = UIFicheInfoContainerFactory::create(child)) {
                // The child is filled before it is attached, and recursion allows any depth,
                // although the walks below go down two container levels at most.
                buildLayout(child, made.get(), isEdition);
                container->addContainer(made);
            }
        } else if (name == REFERENCE) {
            if (UIFicheInfoReferencePtr made = UIFicheInfoReferenceFactory::create(child, isEdition))
                container->addReference(made);
        }
    }
}

bool UIFicheInfoLayoutExtended::isShown(const IUIFicheInfoElement& element) const
{
    // Matches only references held by second-level containers; with no containers built, nothing
    // is shown.
    const QString name = element.getName();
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
    UIFicheInfoLayoutBase::initLayout(elements, group, options);
    if (elements.isEmpty())
        return;
    // Later wins: a top-level container's own references over those of its
    // second-level containers, a later container over an earlier one.
    for (const UIFicheInfoContainerPtr& top : containers()) {
        // If a second-level reference gives a combo searchName A and its top-level container gives
        // the same combo B, the row ends with B.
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
    // Other kinds of reference carry no settings to copy and are left out here.
    const auto* linked = dynamic_cast<const UIFicheInfoReferenceComboLinked*>(reference.get());
    if (!linked)
        return;
    for (const UIFicheInfoElementPtr& element : elements) {
        if (!element || element->getName() != linked->id())
            continue;
        if (auto* row = dynamic_cast<UIFicheInfoRowComboBoxLinked*>(element.get())) {
            row->searchName = linked->searchName;
            row->filterName = linked->filterName;
            row->filterDepends = linked->filterDepends;
            row->nextLinked = linked->nextLinked;
        }
        // The search ends at the first element of that name, even if it is not a linked combo row;
        // a later element with the same name is not touched.
        return;
    }
}
