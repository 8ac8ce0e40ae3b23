#include "infosheet/layout/UIFicheInfoContainerBase.h"

#include <vector>

UIFicheInfoContainerBase::~UIFicheInfoContainerBase()
{
    // A tree as deep as the presentation nests is taken apart one level at a
    // time, not by a chain of destructors as deep as the tree.
    std::vector<UIFicheInfoContainerPtr> pending(m_containers.begin(), m_containers.end());
    m_containers.clear();
    while (!pending.empty()) {
        UIFicheInfoContainerPtr item = std::move(pending.back());
        pending.pop_back();
        if (item.use_count() != 1)
            continue;
        if (auto* base = dynamic_cast<UIFicheInfoContainerBase*>(item.get())) {
            pending.insert(pending.end(), base->m_containers.begin(), base->m_containers.end());
            base->m_containers.clear();
        }
    }
}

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
