#pragma once

#include <QWidget>

class HostResizeEvent;
class QLabel;
class RichTextField;

// One line of a joined record: the field's title and its value side by side,
// each half of the application's width less a margin. A value that is an
// address becomes a link; a value that is markup is shown as rich text.
class JoinData : public QWidget {
    Q_OBJECT
public:
    static constexpr int MARGIN_TOP_BOTTOM = 2;
    static constexpr int MARGIN_LEFT_RIGHT = 10;
    static inline const QString TITLE_SEPARATOR = QStringLiteral(" : ");

    explicit JoinData(QWidget* parent = nullptr);
    ~JoinData() override;

    QLabel* title() const { return m_title; }
    RichTextField* valueField() const { return m_value; }

    const QString& fieldValue() const { return m_fieldValue; }
    void setFieldValue(const QString& value);

    // What the value field shows for a value: the rich text (or the plain
    // text) and whether it is rich. Texts placed into markup are escaped.
    static QString displayedText(const QString& value, bool* isRich);

    // The title and the value are each as wide as a row's label.
    void applyWidth(int applicationWidth);

private:
    void onHostResize(HostResizeEvent& event);

    QLabel* m_title;
    RichTextField* m_value;
    QString m_fieldValue;
};
