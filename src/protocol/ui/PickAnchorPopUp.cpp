/*
 * Fills a list with items, selects the preset one if it is found, and scrolls to it once a
 * single-shot timer fires. The item has to be set before the items, because it is looked up while
 * they are being set.
 */
#include "protocol/ui/PickAnchorPopUp.h"

#include "protocol/ui/PopUpSkinMobile.h"

PickAnchorPopUp::PickAnchorPopUp(QWidget* parent) : PickAnchorPopUp(SCROLL_DELAY, parent) {}

PickAnchorPopUp::PickAnchorPopUp(int scrollDelay, QWidget* parent) : BasicAnchorPopUp(parent)
{
    m_scrollTimer.setSingleShot(true);
    m_scrollTimer.setInterval(scrollDelay);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] {
        // The items may have changed meanwhile.
        if (m_scrollRow >= 0 && m_scrollRow < list()->count())
            list()->scrollToRow(m_scrollRow);
    });
}

void PickAnchorPopUp::setAnchorDP(const QVariantList& items)
{
    list()->setRequestedRowCount(-1);
    list()->setItems(items);
    // Cancels a scroll still pending for the previous items, whose row would mean nothing in the
    // new ones.
    m_scrollTimer.stop();
    m_scrollRow = -1;
    if (m_itemToSelect.isValid()) {
        m_scrollRow = list()->setSelectedItem(m_itemToSelect);
        if (m_scrollRow >= 0)
            m_scrollTimer.start();
    }
    updateLayout();
}

void PickAnchorPopUp::repositionMe()
{
    // A 400 by 800 host gives an inside of 370 by 750; a host smaller than the room gives 0, not a
    // negative size.
    const int insideW = qMax(0, hostWidth() - WIDTH_ROOM);
    const int insideH = qMax(0, hostHeight() - HEIGHT_ROOM);
    inside()->setMaximumSize(insideW, insideH);
    resize(insideW + 2 * INSIDE_MARGIN, height());
    setInsideSize(QSize(insideW, insideH));
    centerOnHost();
}
