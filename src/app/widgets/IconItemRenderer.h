#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class ItemList;
class QLabel;

// One row of a list: a label, a message line under it, an optional icon on
// the left and an optional decorator image on the right. The row shows the
// fields of its entry named by the list (a map entry's keys, or a reader
// given by the screen).
class IconItemRenderer : public QWidget {
    Q_OBJECT
public:
    static constexpr int DEFAULT_MIN_HEIGHT = 56;
    // Reads one field of an entry as text.
    using FieldReader = std::function<QString(const QVariant& data, const QString& field)>;

    explicit IconItemRenderer(QWidget* parent = nullptr);

    // The list that owns the row, which hears its clicks.
    ItemList* owner() const { return m_owner; }
    void setOwner(ItemList* owner) { m_owner = owner; }

    const QVariant& data() const { return m_data; }
    // Row kinds that derive their look from the entry extend it.
    virtual void setData(const QVariant& data);

    void setLabelField(const QString& field);
    void setMessageField(const QString& field);
    void setFieldReader(FieldReader reader);
    void setRowMinHeight(int height);

    QPixmap decorator() const { return m_decorator; }
    void setDecorator(const QPixmap& decorator);
    bool hasDecorator() const { return !m_decorator.isNull(); }
    // Width of the decorator image, 0 without one.
    int decoratorWidth() const;

    // Where the decorator sits in the row; empty without one.
    QRect decoratorGeometry() const;
    int leftPadding() const;
    bool labelUnderlined() const;
    QColor rowColor() const { return m_rowColor; }

    // The texts of the entry, whole (the row may show them shortened).
    QString labelText() const;
    QString messageText() const;
    QString shownLabelText() const;
    QString shownMessageText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A tap on the row at x pixels from its left edge.
    virtual void clicked(qreal x);
    // The icon shown left of the texts; the row owns it.
    void setIconDisplay(QWidget* display);
    void setLeftPadding(int padding);
    void setLabelUnderlined(bool underlined);
    // An invalid colour leaves the row unfilled.
    void setRowColor(const QColor& color);

private:
    void refresh();
    void elideTexts();
    QString field(const QString& name) const;

    ItemList* m_owner = nullptr;
    QVariant m_data;
    QString m_labelField = QStringLiteral("label");
    QString m_messageField;
    FieldReader m_reader;
    QString m_labelFull;
    QString m_messageFull;
    QPixmap m_decorator;
    QLabel* m_label;
    QLabel* m_message;
    QLabel* m_decoratorView;
    QWidget* m_iconDisplay = nullptr;
    QColor m_rowColor;
};
