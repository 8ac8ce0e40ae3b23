/*
 * Shows the number of results in a cluster instead of one result's lines, and opens a pick list on
 * a tap. Row numbers of the list are member indices, so the pick handler can look the result up
 * again through memberResult. The list deletes itself after closing; the bubble keeps only a
 * guarded pointer to it.
 */
#include "map/bubbles/MultiInfoBubble.h"

#include "map/markers/IMarkerClusterizable.h"
#include "map/markers/MarkerModel.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/PickAnchorPopUp.h"

MultiInfoBubble::MultiInfoBubble(OrvikMobileGP* application, QGraphicsItem* parent)
    : MobileInfoBubble(application, parent)
{
}

MultiInfoBubble::~MultiInfoBubble()
{
    if (m_pickList)
        m_pickList->close();
}

const IMarkerClusterizable* MultiInfoBubble::cluster() const
{
    return dynamic_cast<const IMarkerClusterizable*>(marker().get());
}

int MultiInfoBubble::memberCount() const
{
    const IMarkerClusterizable* group = cluster();
    return group ? int(group->clusteredData().size()) : 0;
}

SearchResultModelPtr MultiInfoBubble::memberResult(int index) const
{
    const IMarkerClusterizable* group = cluster();
    if (!group)
        return nullptr;
    const QList<MarkerModel> members = group->clusteredData();
    if (members.isEmpty())
        return nullptr;
    const int n = int(members.size());
    // Wraps an index both ways: with 3 members, 4 gives 1 and -1 gives (-1 + 3) % 3 = 2.
    const MarkerModel& member = members.at(((index % n) + n) % n);
    switch (member.kind()) {
    case MarkerModel::Kind::SearchResult:
    case MarkerModel::Kind::ProxSearchResult:
        return member.shownResult();
    default:
        return nullptr;
    }
}

MarkerModel MultiInfoBubble::markerModel() const
{
    const SearchResultModelPtr member = memberResult(m_index);
    return member ? MarkerModel(member) : MarkerModel();
}

void MultiInfoBubble::setSrm(const SearchResultModelPtr& srm)
{
    // The base call stores the result and sets its lines, so the count has to be written after it.
    MobileInfoBubble::setSrm(srm);
    if (cluster())
        setLines(QString::number(memberCount()) + RESULTS_SUFFIX, QString(""));
}

void MultiInfoBubble::click()
{
    const IMarkerClusterizable* group = cluster();
    if (!group)
        return;
    if (m_pickList)
        m_pickList->close();
    QVariantList rows;
    for (const MarkerModel& member : group->clusteredData()) {
        const SearchResultModelPtr result = member.shownResult();
        // A member without a result still takes a row, which keeps rows and member indices in
        // step.
        rows.append(result ? result->name() : QString(""));
    }
    auto* list = new PickAnchorPopUp();
    m_pickList = list;
    list->setLabel(PICK_TITLE);
    list->setCenterMe(true);
    list->addEventListener(ListChangeEvent::CHANGE, this, &MultiInfoBubble::onPick);
    // Deletion is deferred because the list is still dispatching its own event here.
    list->addEventListener(PickAnchorPopUp::CLOSED, list, [list](Event&) { list->deleteLater(); });
    if (!list->open()) {
        delete list;
        return;
    }
    list->setAnchorDP(rows);
}

void MultiInfoBubble::onPick(ListChangeEvent& event)
{
    if (m_pickList)
        m_pickList->removeEventListener(ListChangeEvent::CHANGE, this, &MultiInfoBubble::onPick);
    // A negative index means nothing is selected; memberResult would wrap -1 to the last member.
    if (event.newIndex() < 0)
        return;
    openInfoSheet(memberResult(event.newIndex()), "onPick");
}

PickAnchorPopUp* MultiInfoBubble::pickList() const
{
    return m_pickList.data();
}
