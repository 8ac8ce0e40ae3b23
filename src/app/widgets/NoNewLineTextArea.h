#pragma once

#include <QLineEdit>

// The one-line text input of the URL entries: a prompt shown while empty and
// the text typed, never a line break (a pasted one is dropped). Enter is told
// by returnPressed().
class NoNewLineTextArea : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT = 44;

    explicit NoNewLineTextArea(QWidget* parent = nullptr);

    QString prompt() const { return placeholderText(); }
    void setPrompt(const QString& prompt) { setPlaceholderText(prompt); }

protected:
    void insertFromPaste();
    void keyPressEvent(QKeyEvent* event) override;
};
