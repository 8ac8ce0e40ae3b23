/*
 * Shows one joined record as a header row above a block of lines that a tap on the header folds or
 * unfolds, closed by a black and a grey separator. The header's mouse events come in through an
 * event filter, which calls toggle(); that flips the state, shows or hides the block and redraws
 * the arrow. Lines stay in the block while it is folded.
 */
#include "infosheet/rows/JoinTable.h"

#include "infosheet/rows/JoinData.h"
#include "infosheet/layout/StrokeLine.h"

#include "protocol/ui/DensityIcons.h"
#include "protocol/ui/ScreenDensity.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTransform>

JoinTable::JoinTable(const BaseStroke& lineBlackStroke, const BaseStroke& lineGreyStroke, QWidget* parent)
    : QWidget(parent),
      m_identContainer(new QWidget(this)),
      m_identBox(new QHBoxLayout(m_identContainer)),
      m_expand(new QLabel(m_identContainer)),
      m_ident(new QLabel(m_identContainer)),
      m_dataContainer(new QWidget(this)),
      m_dataBox(new QVBoxLayout(m_dataContainer))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(LEFT_INSET, 0, 0, 0);
    box->setSpacing(0);

    m_identContainer->setObjectName(QStringLiteral("identContainer"));
    m_identBox->setContentsMargins(0, 0, 0, 0);
    m_expand->setObjectName(QStringLiteral("expand"));
    m_ident->setObjectName(QStringLiteral("ident"));
    m_identBox->addWidget(m_expand);
    m_identBox->addWidget(m_ident, 1);
    // The filter sees only events that reach the header itself: a press accepted by a button
    // inside it does not fold the table.
    m_identContainer->installEventFilter(this);

    m_dataContainer->setObjectName(QStringLiteral("dataContainer"));
    m_dataBox->setContentsMargins(0, 0, 0, 0);
    m_dataBox->setSpacing(0);

    box->addWidget(m_identContainer);
    box->addWidget(m_dataContainer);
    box->addWidget(new StrokeLine(lineBlackStroke, this));
    box->addWidget(new StrokeLine(lineGreyStroke, this));
    // Draws the first arrow; otherwise it would stay blank until the first toggle.
    updateArrow();
}

void JoinTable::setIdent(const QString& text)
{
    m_ident->setText(text);
}

void JoinTable::addData(JoinData* line)
{
    // Adding to the layout makes the line a child of the data container, which is where lines()
    // looks for it.
    if (line)
        m_dataBox->addWidget(line);
}

QList<JoinData*> JoinTable::lines() const
{
    return m_dataContainer->findChildren<JoinData*>(Qt::FindDirectChildrenOnly);
}

void JoinTable::setInfoIcon(QAbstractButton* icon)
{
    // The first icon stays; a later one is ignored and keeps its own parent.
    if (!icon || m_infoIcon)
        return;
    m_infoIcon = icon;
    icon->setParent(m_identContainer);
    // Index 0 puts the icon before the arrow.
    m_identBox->insertWidget(0, icon);
}

void JoinTable::toggle()
{
    m_expanded = !m_expanded;
    m_dataContainer->setVisible(m_expanded);
    updateArrow();
}

int JoinTable::arrowSize(int density)
{
    if (density == ScreenDensity::DPI_320)
        return 48;
    if (density == ScreenDensity::DPI_240)
        return 32;
    // Any density other than the two tested above gets the smallest arrow.
    return 16;
}

void JoinTable::updateArrow()
{
    const int side = arrowSize(ScreenDensity::current());
    QPixmap arrow = DensityIcons::chevron(side, m_ident->palette().color(QPalette::WindowText));
    // A quarter turn clockwise lets one chevron image serve both states.
    if (showsDownArrow())
        arrow = arrow.transformed(QTransform().rotate(90));
    m_expand->setPixmap(arrow);
    // Makes the direction readable from outside, since a pixmap does not tell it.
    m_expand->setProperty("arrowDown", showsDownArrow());
}

bool JoinTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_identContainer) {
        // A tap: press and release on the header row.
        if (event->type() == QEvent::MouseButtonPress) {
            // Consumed, so the press does not travel on to the parent widget.
            m_pressed = true;
            return true;
        }
        // A release without a remembered press is passed on. A double click toggles once, because
        // Qt reports its second press as a double-click event, which does not set the flag.
        if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
            m_pressed = false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the pressed widget even when the pointer has left it, so
            // sliding off the header before letting go cancels the tap.
            if (m_identContainer->rect().contains(mouse->position().toPoint()))
                toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
