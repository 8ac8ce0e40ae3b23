#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A section title for list screens: the label over a gradient band with rule lines.
class CategoryHeader : public QWidget {
    Q_OBJECT
public:
    explicit CategoryHeader(QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    void setLabel(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QLabel* m_text;
};
