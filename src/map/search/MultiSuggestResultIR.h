#pragma once

#include <QStyledItemDelegate>

class QListWidgetItem;
class MultiSuggestResult;

// How one suggestion row is drawn in the search field's list: headers bold on
// a gradient, values plain and indented further, the second display text (of
// offline rows) under the first.
class MultiSuggestResultIR : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 80;
    static constexpr int HEADER_INDENT = 20;
    static constexpr int VALUE_INDENT = 30;
    // Where the row keeps its second text and whether it is a header.
    static constexpr int DISPLAY2_ROLE = Qt::UserRole + 1;
    static constexpr int HEADER_ROLE = Qt::UserRole + 2;

    explicit MultiSuggestResultIR(QObject* parent = nullptr);

    // Puts the row's texts and kind into a list item.
    static void fill(QListWidgetItem& item, const MultiSuggestResult& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
