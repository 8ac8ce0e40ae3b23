#pragma once

#include <QGraphicsTextItem>
#include <QList>
#include <QString>

class QGraphicsScene;
class QTextCharFormat;

// The editable text of the text geometries. It sizes itself to its text from
// its top-left corner, refuses line breaks unless multi-line, lets pointer
// input through to the map while it is not selectable, and gives the metrics
// of its laid-out lines in its own (unscaled) pixels.
class TextField : public QGraphicsTextItem {
    Q_OBJECT
public:
    enum { Type = UserType + 0x7e1 };
    // Blank kept around the text on every side, in pixels.
    static constexpr double GUTTER = 2;

    struct LineMetrics {
        double width = 0;
        double height = 0;
        double ascent = 0;
    };

    explicit TextField(QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }

    bool multiline() const { return m_multiline; }
    void setMultiline(bool multiline) { m_multiline = multiline; }
    // Selectable means editable by the user.
    bool selectable() const;
    void setSelectable(bool selectable);

    QString text() const { return toPlainText(); }
    // Replaces the text; not reported as an edit.
    void setText(const QString& text);
    // The paragraph and font markup of the content (see RichTextMarkup).
    QString htmlText() const;
    // Replaces the content; runs without a font, size or colour of their own
    // take the base format's. Not reported as an edit.
    void setHtmlText(const QString& markup, const QTextCharFormat& base);
    // Applies the format to every character, and to what is typed next.
    void applyCharFormat(const QTextCharFormat& format);

    // Every laid-out line, in order.
    QList<LineMetrics> lineMetrics() const;
    int numLines() const;
    // In the field's own pixels, and as shown (times the scale).
    double fieldWidth() const { return boundingRect().width(); }
    double fieldHeight() const { return boundingRect().height(); }
    double shownWidth() const { return fieldWidth() * scale(); }
    double shownHeight() const { return fieldHeight() * scale(); }

    void selectAll();
    // Empties the selection, caret at 0.
    void clearSelection();

    // The topmost text field under a point of the scene, or none.
    static TextField* at(const QGraphicsScene* scene, const QPointF& scenePos);

signals:
    // The user changed the text.
    void textEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void onContentsChanged();

    bool m_multiline = false;
    bool m_settingText = false;
    QString m_lastText;
};
