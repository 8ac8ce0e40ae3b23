/*
 * Paints a row as the style's panel, then its shortened text, then the arrow. The icon side is
 * fixed at construction, so the size hint and the painting reserve the same room.
 */
#include "protocol/ui/IconItemRendererArrowAS.h"

#include "protocol/ui/DensityIcons.h"
#include "protocol/ui/ScreenDensity.h"

#include <QApplication>
#include <QPainter>

IconItemRendererArrowAS::IconItemRendererArrowAS(QObject* parent)
    : QStyledItemDelegate(parent), m_iconSide(DensityIcons::sizeForDensity(ScreenDensity::current()))
{
}

const QIcon& IconItemRendererArrowAS::arrowSource()
{
    // Built on the first call and shared by all renderers; pixmaps need the application object to
    // exist.
    static const QIcon source = DensityIcons::chevronIcon();
    return source;
}

int IconItemRendererArrowAS::rowHeight() const
{
    return qMax(MIN_ROW_HEIGHT, m_iconSide + 2 * PADDING);
}

QSize IconItemRendererArrowAS::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(size.width() + m_iconSide + 2 * PADDING);
    size.setHeight(rowHeight());
    return size;
}

void IconItemRendererArrowAS::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // A copy, because initStyleOption() fills in the row's text, font and state.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Draws the background and selection only; text and arrow follow by hand.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    painter->save();
    const QRect textRect = opt.rect.adjusted(2 * PADDING, 0, -(m_iconSide + 2 * PADDING), 0);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    const QString text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    const QPixmap arrow = arrowSource().pixmap(QSize(m_iconSide, m_iconSide));
    // QRect::right() is the last pixel inside: 299 for a row from 0 of width 300. Adding 1 leaves
    // exactly PADDING pixels after the icon.
    const int x = opt.rect.right() - PADDING - m_iconSide + 1;
    const int y = opt.rect.top() + (opt.rect.height() - m_iconSide) / 2;
    painter->drawPixmap(QRect(x, y, m_iconSide, m_iconSide), arrow);
    painter->restore();
}
