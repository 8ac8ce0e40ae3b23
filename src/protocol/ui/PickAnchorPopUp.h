#pragma once

#include "protocol/ui/BasicAnchorPopUp.h"

#include <QTimer>
#include <QVariant>

// An almost full-screen pick list with a preselected item, scrolled into view
// a moment after the items are shown.
class PickAnchorPopUp : public BasicAnchorPopUp {
    Q_OBJECT
public:
    static constexpr int SCROLL_DELAY = 300;
    static constexpr int HEIGHT_ROOM = 50;
    static constexpr int WIDTH_ROOM = 30;

    explicit PickAnchorPopUp(QWidget* parent = nullptr);
    explicit PickAnchorPopUp(int scrollDelay, QWidget* parent = nullptr);

    // Set before setAnchorDP().
    const QVariant& itemToSelect() const { return m_itemToSelect; }
    void setItemToSelect(const QVariant& item) { m_itemToSelect = item; }
    int scrollDelay() const { return m_scrollTimer.interval(); }

    // The list fills the box; the item to select, when among the items, is
    // selected and, after the scroll delay, scrolled into view.
    void setAnchorDP(const QVariantList& items) override;
    // The box is the host's size less HEIGHT_ROOM and WIDTH_ROOM; the pop-up is centred.
    void repositionMe() override;

private:
    QVariant m_itemToSelect;
    QTimer m_scrollTimer;
    int m_scrollRow = -1;
};
