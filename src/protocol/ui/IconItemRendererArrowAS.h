#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// A list row as wide as its list, tall enough for a finger, with an arrow at
// its end whose size follows the screen density. The arrow's three sizes are
// one image source, made once and shared by every row.
class IconItemRendererArrowAS : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ICON_24 = 24;
    static constexpr int ICON_32 = 32;
    static constexpr int ICON_48 = 48;
    static constexpr int MIN_ROW_HEIGHT = 48;
    static constexpr int PADDING = 8;

    explicit IconItemRendererArrowAS(QObject* parent = nullptr);

    int iconSide() const { return m_iconSide; }
    int rowHeight() const;
    static const QIcon& arrowSource();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_iconSide;
};
