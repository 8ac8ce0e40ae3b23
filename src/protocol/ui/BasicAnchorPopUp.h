#pragma once

#include "protocol/ui/ChoiceList.h"
#include "protocol/ui/PopUpBase.h"

class BasicLabel;
class ListChangeEvent;
class PopUpSkinMobile;
class QToolButton;

// A titled box with a short list of choices, optionally with an arrow pointing
// at the control that opened it. A pick is re-dispatched on the pop-up (the
// list's ListChangeEvent, unchanged) and closes it; so do a tap on its close
// control and the back key, which it consumes. Taps outside it do nothing and
// it has no countdown. Closing dispatches CLOSED once; the pop-up can then be
// opened again with new items.
//
// Placement: with centerMe, as wide as the host less 20 pixels (at most 750)
// and centred, and kept centred vertically as its content changes; without it,
// as wide as the host and left where its owner puts it.
class BasicAnchorPopUp : public PopUpBase {
    Q_OBJECT
public:
    static inline const QString CLOSED = QStringLiteral("closed");
    static constexpr int MAX_ROWS = 7;
    static constexpr int MAX_CENTERED_WIDTH = 750;
    static constexpr int CENTERED_SIDE_ROOM = 20;
    // Room around the box for its shadow; also the box's distance from the
    // pop-up's right edge (its "right" style).
    static constexpr int INSIDE_MARGIN = 10;

    explicit BasicAnchorPopUp(QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);
    bool centerMe() const { return m_centerMe; }
    void setCenterMe(bool centerMe) { m_centerMe = centerMe; }

    // Shows the items: the list asks room for as many rows as there are
    // items, at most MAX_ROWS; further items scroll.
    virtual void setAnchorDP(const QVariantList& items);
    void setLabelFunction(ChoiceList::LabelFunction function);
    // Maximum width of the box.
    void setMaxWidth(int width);
    int maxWidth() const { return m_maxWidth; }
    // From the box's right edge to the arrow's tip; 0 or less: no arrow.
    void setArrowOffset(int offset);
    // Distance of the box from the top of the pop-up.
    void setPaddingTop(int padding);
    int paddingTop() const { return m_paddingTop; }
    // Distance of the box's right edge from the pop-up's right edge.
    int insideRight() const { return INSIDE_MARGIN; }

    virtual void repositionMe();
    void close();
    // The list's pick handler: re-dispatches the pick, then closes.
    void onListEventChange(ListChangeEvent& event);

    PopUpSkinMobile* inside() const { return m_inside; }
    QWidget* listContainer() const { return m_listContainer; }
    ChoiceList* list() const { return m_list; }
    QToolButton* closeControl() const { return m_closeControl; }
    BasicLabel* titleLabel() const { return m_title; }

protected:
    void opened() override;
    void resizeEvent(QResizeEvent* event) override;
    // Fixes the box's size (an invalid size: the box takes its content's).
    void setInsideSize(const QSize& size);
    // Sizes the box and the pop-up's height to the content.
    void updateLayout();

private:
    void onKeyDown(KeyboardEvent& event);
    void onHostResize(HostResizeEvent& event);
    int insideWidthFor(int popUpWidth) const;

    PopUpSkinMobile* m_inside;
    QWidget* m_listContainer;
    ChoiceList* m_list;
    QToolButton* m_closeControl;
    BasicLabel* m_title;
    QSize m_insideSize;
    int m_maxWidth = QWIDGETSIZE_MAX;
    int m_paddingTop = INSIDE_MARGIN;
    bool m_centerMe = true;
    bool m_placed = false;
    bool m_layingOut = false;
};
