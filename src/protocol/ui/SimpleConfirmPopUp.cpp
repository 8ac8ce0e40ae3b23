/*
 * Puts one word-wrapping label into the container of the confirmation base, with the width capped
 * there.
 */
#include "protocol/ui/SimpleConfirmPopUp.h"

#include <QLabel>
#include <QVBoxLayout>

SimpleConfirmPopUp::SimpleConfirmPopUp(QWidget* parent) : ConfirmPopUpBase(parent)
{
    m_text = new QLabel(listContainer());
    m_text->setWordWrap(true);
    // Markup in the question is shown literally instead of being rendered.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    vg()->addWidget(m_text);
    listContainer()->setMaximumWidth(MAX_TEXT_WIDTH);
    listContainer()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString SimpleConfirmPopUp::textContent() const
{
    return m_text->text();
}

void SimpleConfirmPopUp::setTextContent(const QString& text)
{
    m_text->setText(text);
    // New text can change the size, so an open pop-up is placed again.
    if (isOpen())
        repositionMe();
}
