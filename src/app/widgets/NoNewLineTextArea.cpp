/*
 * A line edit for URLs that handles the paste shortcut itself, so that line breaks are removed
 * before the text goes in.
 */
#include "app/widgets/NoNewLineTextArea.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

NoNewLineTextArea::NoNewLineTextArea(QWidget* parent) : QLineEdit(parent)
{
    setMinimumHeight(MIN_HEIGHT);
    // No capital letters or corrections on a phone keyboard: the text is a URL.
    setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
}

void NoNewLineTextArea::insertFromPaste()
{
    QString text = QApplication::clipboard()->text();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // The parts are joined without a space, "ab\r\ncd" becoming "abcd"; insert() also replaces the
    // selected text.
    insert(text);
}

void NoNewLineTextArea::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        insertFromPaste();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
