/*
 * Builds the question box, sizes it to its host and turns a button click into one close event.
 * Opening subscribes to the host's keys and then places the box. Both buttons go through
 * closeWith(), which marks the pop-up closed, takes it off the host and then dispatches the
 * answer.
 */
#include "protocol/ui/ConfirmPopUpBase.h"

#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicLabel.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/ui/PopUpCloseEvent.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int PADDING = 16;
}

ConfirmPopUpBase::ConfirmPopUpBase(QWidget* parent) : PopUpBase(parent)
{
    // Only the box is seen.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("confirmBox"));
    frame->setStyleSheet(QStringLiteral("#confirmBox { background: rgba(46, 50, 61, 242); border: 1px solid #85848a;"
                                        " border-radius: 10px; } QLabel { color: white; }"));
    m_inside = frame;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    layout->setSpacing(PADDING);

    m_title = new BasicLabel(frame);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    // Hidden until a title is set: the layout gives a hidden widget neither room nor spacing.
    m_title->hide();
    layout->addWidget(m_title);

    m_listContainer = new QWidget(frame);
    // Subclasses add their content to this column, which lies between the title and the buttons.
    m_vg = new QVBoxLayout(m_listContainer);
    m_vg->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listContainer);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(PADDING / 2);
    m_leftButton = new BasicButton(DEFAULT_LEFT_LABEL, frame);
    m_rightButton = new BasicButton(DEFAULT_RIGHT_LABEL, frame);
    buttons->addWidget(m_leftButton);
    buttons->addWidget(m_rightButton);
    layout->addLayout(buttons);

    // The data is read at the click, not now, so a later setDataOK() still counts.
    connect(m_leftButton, &QAbstractButton::clicked, this, [this] { closeWith(m_dataOK); });
    connect(m_rightButton, &QAbstractButton::clicked, this, [this] { closeWith(DATA_CANCEL); });
    setDeleteWhenClosed(true);
}

QString ConfirmPopUpBase::alertTitle() const
{
    return m_title->text();
}

void ConfirmPopUpBase::setAlertTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

QString ConfirmPopUpBase::leftButtonLabel() const
{
    return m_leftButton->label();
}

void ConfirmPopUpBase::setLeftButtonLabel(const QString& label)
{
    m_leftButton->setLabel(label);
}

QString ConfirmPopUpBase::rightButtonLabel() const
{
    return m_rightButton->label();
}

void ConfirmPopUpBase::setRightButtonLabel(const QString& label)
{
    m_rightButton->setLabel(label);
}

void ConfirmPopUpBase::opened()
{
    listenToHost(KeyboardEvent::KEY_DOWN, &ConfirmPopUpBase::onKeyDown, KEY_PRIORITY);
    repositionMe();
}

void ConfirmPopUpBase::repositionMe()
{
    // A host 400 wide gives a box of 380, one 800 wide gives 482, and one narrower than 20 gives 0
    // rather than a negative width.
    const int w = qMax(0, qMin(hostWidth() - 2 * SIDE_MARGIN, MAX_BOX_WIDTH));
    // Measured at the final width, because the wrapped title needs more lines in a narrower box.
    const int h = boxHeightForWidth(m_inside, w);
    resize(w, h);
    // Must follow resize(), as rect() is the pop-up's new area.
    m_inside->setGeometry(rect());
    centerOnHost();
}

void ConfirmPopUpBase::closeWith(const QString& data)
{
    // Lets one answer through, even if a listener or a second click leads here again.
    if (m_closed)
        return;
    m_closed = true;
    // Comes before the dispatch, so listeners hear the answer when the pop-up has already been
    // taken off the host.
    takeOffHost();
    PopUpCloseEvent event(PopUpCloseEvent::CLOSE, true, data);
    dispatchEvent(event);
}

void ConfirmPopUpBase::onKeyDown(KeyboardEvent& event)
{
    // While the pop-up is hidden the key passes on to other listeners.
    if (event.isBackKey() && !isHidden())
        event.consume();
}
