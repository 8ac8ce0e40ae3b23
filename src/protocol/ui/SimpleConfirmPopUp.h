#pragma once

#include "protocol/ui/ConfirmPopUpBase.h"

class QLabel;

// A confirmation that asks one question in plain text.
class SimpleConfirmPopUp : public ConfirmPopUpBase {
    Q_OBJECT
public:
    static constexpr int MAX_TEXT_WIDTH = 450;

    explicit SimpleConfirmPopUp(QWidget* parent = nullptr);

    QString textContent() const;
    void setTextContent(const QString& text);
    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_text;
};
