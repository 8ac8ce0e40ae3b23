/*
 * Collects the child containers and references of a layout node in call order and silently drops
 * null pointers.
 */
#include "infosheet/UIFicheInfoContainerBase.h"

void UIFicheInfoContainerBase::addContainer(const UIFicheInfoContainerPtr& container)
{
    if (container)
        m_containers.append(container);
}

void UIFicheInfoContainerBase::addReference(const UIFicheInfoReferencePtr& reference)
{
    if (reference)
        m_references.append(reference);
}
