#pragma once

#include "map/bubbles/MobileInfoBubble.h"

#include <QPointer>

class IMarkerClusterizable;
class ListChangeEvent;
class PickAnchorPopUp;

// The bubble of a cluster: says how many results it holds; a tap lets the
// user pick one of them in a list and opens its information sheet.
class MultiInfoBubble : public MobileInfoBubble {
    Q_OBJECT
public:
    static inline const QString PICK_TITLE = QStringLiteral("Sélection");
    static inline const QString RESULTS_SUFFIX = QStringLiteral(" résultats");

    explicit MultiInfoBubble(OrvikMobileGP* application = nullptr, QGraphicsItem* parent = nullptr);
    ~MultiInfoBubble() override;

    void setSrm(const SearchResultModelPtr& srm) override;
    void click() override;

    int index() const { return m_index; }
    // The member result at `index` (taken modulo the number of members), or none.
    SearchResultModelPtr memberResult(int index) const;
    // The pick list opened by the last tap, while open.
    PickAnchorPopUp* pickList() const;

protected:
    // The member at index(): a cluster shows it and is never highlighted itself.
    MarkerModel markerModel() const override;

private:
    void onPick(ListChangeEvent& event);
    // The marker as a cluster, or none.
    const IMarkerClusterizable* cluster() const;
    int memberCount() const;

    int m_index = 0;
    QPointer<PickAnchorPopUp> m_pickList;
};
