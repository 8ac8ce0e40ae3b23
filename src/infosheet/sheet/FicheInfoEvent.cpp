/*
 * Builds sheet events and copies them for another dispatch.
 */
#include "infosheet/sheet/FicheInfoEvent.h"

FicheInfoEvent::FicheInfoEvent(const QString& type, SearchResultModelPtr srm, IFicheInfo* view, bool isEdition,
                               UIFicheInfoJoinParametersPtr joinParams, PostEditionData postEditionData)
    : Event(type),
      m_srm(std::move(srm)),
      m_view(view),
      m_isEdition(isEdition),
      m_joinParams(std::move(joinParams)),
      m_postEditionData(std::move(postEditionData))
{
}

std::unique_ptr<Event> FicheInfoEvent::clone() const
{
    // Copying keeps the adding flag, which the constructor cannot take, and points to the same
    // view.
    return std::make_unique<FicheInfoEvent>(*this);
}
