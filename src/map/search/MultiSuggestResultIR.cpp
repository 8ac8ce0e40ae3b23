/*
 * Draws suggestion rows from data kept in the list items. fill() copies a row's texts and kind
 * into an item, and paint() later reads them back through the same roles, so a row changed after
 * fill() needs another fill() to show. Headers and values share one height.
 */
#include "map/search/MultiSuggestResultIR.h"

#include "map/search/MultiSuggestResult.h"

#include <QLinearGradient>
#include <QListWidgetItem>
#include <QPainter>

namespace {
const QColor HEADER_TOP(0xF2F4F4);
const QColor HEADER_BOTTOM(0xD4DADA);
const QColor ROW_BACKGROUND(0xFFFFFF);
const QColor ROW_PRESSED(0xCFE3F0);
const QColor SEPARATOR(0xC8CCCC);
const QColor TEXT(0x202020);
const QColor SECOND_TEXT(0x707070);
}

MultiSuggestResultIR::MultiSuggestResultIR(QObject* parent) : QStyledItemDelegate(parent) {}

void MultiSuggestResultIR::fill(QListWidgetItem& item, const MultiSuggestResult& row)
{
    item.setText(row.display());
    item.setData(DISPLAY2_ROLE, row.display2);
    item.setData(HEADER_ROLE, !row.enabled);
    item.setSizeHint(QSize(0, ROW_HEIGHT));
    // A header can be seen, never picked.
    item.setFlags(row.enabled ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemIsEnabled);
}

void MultiSuggestResultIR::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const bool header = index.data(HEADER_ROLE).toBool();
    const QRect r = option.rect;
    // The view paints its rows with one painter, so pen and font are put back at the end.
    painter->save();
    if (header) {
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, HEADER_TOP);
        gradient.setColorAt(1, HEADER_BOTTOM);
        painter->fillRect(r, gradient);
    } else {
        painter->fillRect(r, (option.state & QStyle::State_Selected) ? ROW_PRESSED : ROW_BACKGROUND);
    }
    painter->setPen(SEPARATOR);
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    QFont font = option.font;
    font.setBold(header);
    painter->setFont(font);
    painter->setPen(TEXT);
    const int indent = header ? HEADER_INDENT : VALUE_INDENT;
    const QRect text = r.adjusted(indent, 0, -indent, 0);
    const QString second = index.data(DISPLAY2_ROLE).toString();
    // Measured after setFont(), so a bold header is cut by its bold width.
    const QString first = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           text.width());
    if (second.isEmpty()) {
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, first);
    } else {
        // In a row 80 high, half is 40: the first text sits just above the middle and the second
        // just below it.
        const int half = text.height() / 2;
        painter->drawText(text.adjusted(0, 0, 0, -half), Qt::AlignBottom | Qt::AlignLeft, first);
        painter->setPen(SECOND_TEXT);
        painter->drawText(text.adjusted(0, half, 0, 0), Qt::AlignTop | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(second, Qt::ElideRight, text.width()));
    }
    painter->restore();
}

QSize MultiSuggestResultIR::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class returns the size hint that fill() stored, so its width is 0; the height is
    // fixed even for an item without a hint.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ROW_HEIGHT);
}
