/*
 * Shows a label in a layout over a background painted by the widget itself. The label is a child
 * widget, so its text appears above the band.
 */
#include "app/widgets/CategoryHeader.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

CategoryHeader::CategoryHeader(QWidget* parent) : QWidget(parent), m_text(new QLabel(this))
{
    // The height is fixed to what the layout asks for: the label's height plus 4 pixels above and
    // below.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor(0x2B3131));
    m_text->setPalette(palette);
    auto* group = new QVBoxLayout(this);
    group->setContentsMargins(10, 4, 10, 4);
    group->addWidget(m_text);
}

void CategoryHeader::setLabel(const QString& label)
{
    m_label = label;
    m_text->setText(label);
}

void CategoryHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient spans the current height, so it is built again at each paint.
    QLinearGradient band(0, 0, 0, height());
    band.setColorAt(0, QColor(0xE8ECEC));
    band.setColorAt(1, QColor(0xC9D0D0));
    painter.fillRect(rect(), band);
    // A light rule on top, a dark one and its shadow at the bottom.
    painter.setPen(QColor(0xFFFFFF));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(QColor(0x9AA3A3));
    // At a height of 30 the dark rule lies on row 28 and its shadow on row 29, the last one.
    painter.drawLine(0, height() - 2, width(), height() - 2);
    painter.setPen(QColor(0x6E7777));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
