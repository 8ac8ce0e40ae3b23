/*
 * Shows a titled box with an arrow, a close button and a list of choices, placed over a host.
 * Setters that affect the size run updateLayout(), which derives the box size, then the pop-up
 * height, then the box position; repositionMe() fits the whole to the host. While open it listens
 * to the host's keys and resizes and to the list. A choice is passed on to the pop-up's own
 * listeners before it closes; the button and the back key close it directly.
 */
#include "protocol/ui/BasicAnchorPopUp.h"

#include "protocol/ui/BasicLabel.h"
#include "protocol/ui/DensityIcons.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/PopUpSkinMobile.h"
#include "protocol/ui/ScreenDensity.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int PADDING = 12;
constexpr int MIN_TOUCH = 48;
}

BasicAnchorPopUp::BasicAnchorPopUp(QWidget* parent) : PopUpBase(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_inside = new PopUpSkinMobile(this);
    auto* layout = new QVBoxLayout(m_inside);
    layout->setContentsMargins(PADDING, PADDING / 2, PADDING, PADDING);
    layout->setSpacing(PADDING / 2);

    auto* titleRow = new QHBoxLayout();
    m_title = new BasicLabel(m_inside);
    // Markup in a label is shown literally instead of being interpreted.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    titleRow->addWidget(m_title, 1);
    m_closeControl = new QToolButton(m_inside);
    m_closeControl->setObjectName(QStringLiteral("closeControl"));
    const int iconSide = DensityIcons::sizeForDensity(ScreenDensity::current());
    m_closeControl->setIcon(DensityIcons::crossIcon());
    m_closeControl->setIconSize(QSize(iconSide, iconSide));
    m_closeControl->setAutoRaise(true);
    // The button stays at least MIN_TOUCH wide and high: a 24 pixel icon gives 48, a 64 pixel icon
    // gives 64.
    m_closeControl->setMinimumSize(qMax(MIN_TOUCH, iconSide), qMax(MIN_TOUCH, iconSide));
    titleRow->addWidget(m_closeControl, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(titleRow);

    m_listContainer = new QWidget(m_inside);
    auto* listLayout = new QVBoxLayout(m_listContainer);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new ChoiceList(m_listContainer);
    listLayout->addWidget(m_list);
    layout->addWidget(m_listContainer, 1);
    m_list->setRequestedRowCount(0);

    connect(m_closeControl, &QAbstractButton::clicked, this, &BasicAnchorPopUp::close);
}

QString BasicAnchorPopUp::label() const
{
    return m_title->text();
}

void BasicAnchorPopUp::setLabel(const QString& label)
{
    m_title->setText(label);
    updateLayout();
}

void BasicAnchorPopUp::setAnchorDP(const QVariantList& items)
{
    // One row is requested per item up to MAX_ROWS, so the request stops growing with longer
    // lists.
    m_list->setRequestedRowCount(qMin(int(items.size()), MAX_ROWS));
    m_list->setItems(items);
    updateLayout();
}

void BasicAnchorPopUp::setLabelFunction(ChoiceList::LabelFunction function)
{
    m_list->setLabelFunction(std::move(function));
}

void BasicAnchorPopUp::setMaxWidth(int width)
{
    m_maxWidth = width;
    updateLayout();
}

void BasicAnchorPopUp::setArrowOffset(int offset)
{
    m_inside->setArrowOffset(offset);
    updateLayout();
}

void BasicAnchorPopUp::setPaddingTop(int padding)
{
    m_paddingTop = padding;
    updateLayout();
}

void BasicAnchorPopUp::setInsideSize(const QSize& size)
{
    m_insideSize = size;
    updateLayout();
}

void BasicAnchorPopUp::opened()
{
    listenToHost(KeyboardEvent::KEY_DOWN, &BasicAnchorPopUp::onKeyDown, KEY_PRIORITY);
    listenToHost(HostResizeEvent::RESIZE, &BasicAnchorPopUp::onHostResize);
    m_list->addEventListener(ListChangeEvent::CHANGE, this, &BasicAnchorPopUp::onListEventChange);
    // Only the first opening places the pop-up here; afterwards host resizes call repositionMe()
    // themselves.
    if (!m_placed) {
        m_placed = true;
        repositionMe();
    }
}

void BasicAnchorPopUp::repositionMe()
{
    const int hostW = hostWidth();
    const int hostH = hostHeight();
    if (m_centerMe) {
        // The outer qMax keeps the width from going negative on a host narrower than
        // CENTERED_SIDE_ROOM.
        const int w = qMax(0, qMin(hostW - CENTERED_SIDE_ROOM, MAX_CENTERED_WIDTH));
        resize(w, height());
        // Qt sends no immediate resize event when the size is unchanged or the widget is hidden,
        // so the layout is run explicitly. It must precede move(), which needs the final height.
        updateLayout();
        move((hostW - w) / 2, hostH / 2 - height() / 2);
    } else {
        resize(hostW, height());
        updateLayout();
    }
}

int BasicAnchorPopUp::insideWidthFor(int popUpWidth) const
{
    // A valid inside size overrides both the available room and m_maxWidth.
    if (m_insideSize.isValid())
        return m_insideSize.width();
    return qMax(0, qMin(popUpWidth - 2 * INSIDE_MARGIN, m_maxWidth));
}

void BasicAnchorPopUp::updateLayout()
{
    // The resize() below can come back here through resizeEvent(); the flag stops that recursion.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const int insideW = insideWidthFor(width());
    const int insideH = m_insideSize.isValid() ? m_insideSize.height() : boxHeightForWidth(m_inside, insideW);
    // The arrow rises into the padding above the box.
    const int insideY = qMax(0, m_paddingTop - m_inside->arrowSpace());
    // With a top padding of 30, an arrow space of 10 and a box 100 high, the box starts at 20 and
    // the height is 120 plus INSIDE_MARGIN.
    const int h = insideY + insideH + INSIDE_MARGIN;
    if (h != height()) {
        resize(width(), h);
        // A height change would shift the middle, so an open centred pop-up moves: on a host 800
        // high, growing from 200 to 300 takes its top from 300 to 250.
        if (m_centerMe && m_placed && isOpen())
            move(x(), hostHeight() / 2 - h / 2);
    }
    // The box is aligned to the right, INSIDE_MARGIN from the pop-up's edge, so a narrower box
    // leaves its free room on the left.
    m_inside->setGeometry(width() - INSIDE_MARGIN - insideW, insideY, insideW, insideH);
    // Lay the rows out now rather than on the next turn of the event loop.
    activateLayouts(m_inside);
    m_layingOut = false;
}

void BasicAnchorPopUp::resizeEvent(QResizeEvent* event)
{
    PopUpBase::resizeEvent(event);
    updateLayout();
}

void BasicAnchorPopUp::close()
{
    // Repeated calls end here, so CLOSED goes out once per opening.
    if (!isOpen())
        return;
    takeOffHost();
    // The choices are dropped on closing, so a caller that opens the pop-up again must set them
    // again.
    m_list->setItems({});
    m_list->removeEventListener(ListChangeEvent::CHANGE, this, &BasicAnchorPopUp::onListEventChange);
    Event closed(CLOSED);
    // Dispatched last, once the pop-up is off the host and its list listener removed, because a
    // listener may reopen or delete it.
    dispatchEvent(closed);
}

void BasicAnchorPopUp::onListEventChange(ListChangeEvent& event)
{
    QPointer<BasicAnchorPopUp> self(this);
    // Listeners get the choice before close() empties the list. One of them may delete the pop-up,
    // hence the guarded pointer; if one closes it, the close() below does nothing.
    dispatchEvent(event);
    if (self)
        close();
}

void BasicAnchorPopUp::onKeyDown(KeyboardEvent& event)
{
    // A hidden pop-up leaves the back key unconsumed.
    if (!event.isBackKey() || isHidden())
        return;
    event.consume();
    close();
}

void BasicAnchorPopUp::onHostResize(HostResizeEvent&)
{
    repositionMe();
}
