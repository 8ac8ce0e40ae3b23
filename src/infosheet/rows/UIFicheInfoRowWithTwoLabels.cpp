/*
 * Shows one read-only value of a sheet row, either as a word-wrapped plain label or as a rich-text
 * view. Loading picks the text, works out the address a tap opens, then builds exactly one of the
 * two controls. The static helpers make these choices from the text alone, so they can be called
 * without a row. Both grid cells send their events through eventFilter, which opens the address
 * worked out at load time.
 */
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/StringUtils.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

#include <pugixml.hpp>

namespace {
const QRegularExpression& emailPattern()
{
    // The pattern is not anchored, so an address anywhere in the text counts as a match. The
    // function-local static compiles the expression once, on first use.
    static const QRegularExpression pattern(QStringLiteral("\\b[A-Za-z0-9_.\\-]+@[A-Za-z0-9_.\\-]+\\.[A-Za-z0-9_]{2,4}\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& phonePattern()
{
    // A leading "0" or "+33 " is followed by one digit and four pairs, each pair with an optional
    // blank, dot or dash before it. "06 12.34-5678" reads as 0, 6, then 12, 34, 56 and 78. With
    // the multiline option, ^ and $ also match at line breaks, so one line of a longer text is
    // enough.
    static const QRegularExpression pattern(QStringLiteral("^(?:0|\\+33 )[1-689](?:[ .\\-]?[0-9]{2}){4}$"),
                                            QRegularExpression::MultilineOption);
    return pattern;
}

// Whether the text reads as XML once wrapped in one element, as the
// rich-text view expects.
bool isWellFormed(const QString& html)
{
    pugi::xml_document document;
    // The wrapper gives the parser its single root, so loose text around tags is accepted. Every
    // tag must still be closed: "a<br/>b" passes, while "a<br>b" fails because the closing html
    // tag meets an open br.
    const QByteArray wrapped = "<html>" + html.toUtf8() + "</html>";
    return bool(document.load_buffer(wrapped.constData(), size_t(wrapped.size()), pugi::parse_default));
}
} // namespace

UIFicheInfoRowWithTwoLabels::UIFicheInfoRowWithTwoLabels(QObject* parent) : UIFicheInfoRowBase(parent) {}

void UIFicheInfoRowWithTwoLabels::loadXML(const pugi::xml_node& node)
{
    UIFicheInfoRowBase::loadXML(node);
    // getValues decides by which of these pointers is set, so both are cleared before one control
    // is chosen.
    m_lb2 = nullptr;
    m_richText = nullptr;

    if (const pugi::xml_node col = colValeur(node)) {
        const pugi::xml_node val = col.child("VAL");
        // A non-empty "display" attribute wins over the text of the VAL element. The row's
        // "defaultValue" is read only when there is no value column at all; an empty column gives
        // an empty text.
        const QString display = attributeOf(val, "display");
        m_text = display.isEmpty() ? textOf(val) : display;
    } else {
        m_text = attributeOf(node, "defaultValue");
    }
    m_tapUrl = tapUrlFor(m_text);

    if (isRichText(m_text)) {
        m_richText = new RichTextField(getGridItem2());
        m_richText->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        const QString prepared = prepareRichText(m_text);
        // A text that does not parse is logged and still shown through the plain-value path, so
        // the row never loses its value.
        if (isWellFormed(prepared)) {
            m_richText->setRichText(prepared);
        } else {
            DebugLogger::error(NOT_XML_LOG, this, QStringLiteral("loadXML"));
            m_richText->setPlainValue(prepared);
        }
        // Room kept for the images the text announces, whatever height the
        // field fits itself to while they load.
        const int minHeight = StringUtils::getMaxHeightFromHTMLContent(m_text);
        if (minHeight > 0)
            getGridItem2()->setMinimumHeight(minHeight);
        valueLayout()->addWidget(m_richText);
    } else {
        m_lb2 = new QLabel(m_text, getGridItem2());
        // Without this a label guesses the format by itself. A value with only one of the two
        // angle brackets lands here and has to be shown literally.
        m_lb2->setTextFormat(Qt::PlainText);
        m_lb2->setWordWrap(true);
        m_lb2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (!m_tapUrl.isNull()) {
            QFont font = m_lb2->font();
            font.setUnderline(true);
            m_lb2->setFont(font);
        }
        valueLayout()->addWidget(m_lb2);
    }
    // A tap anywhere on the row: the label, the value, or the cells around them.
    for (QWidget* cell : {getGridItem1(), getGridItem2()}) {
        // Installing the same filter again only moves it to the front of the object's list, so a
        // second load does not make one tap count twice.
        if (cell)
            cell->installEventFilter(this);
    }
}

QVariantList UIFicheInfoRowWithTwoLabels::getValues() const
{
    // The pointers turn null when their widget is destroyed. The loaded text then answers, so the
    // list always holds exactly one entry.
    if (m_richText)
        return {m_richText->toPlainText()};
    if (m_lb2)
        return {m_lb2->text()};
    return {m_text};
}

bool UIFicheInfoRowWithTwoLabels::isRichText(const QString& text)
{
    // Only the presence of both characters counts, not their order: "3 > 2 and 1 < 4" goes down
    // the rich-text path, while "a < b" stays a plain label.
    return text.contains(u'<') && text.contains(u'>');
}

bool UIFicheInfoRowWithTwoLabels::isEmailValue(const QString& text)
{
    return emailPattern().match(text).hasMatch();
}

bool UIFicheInfoRowWithTwoLabels::isPhoneValue(const QString& text)
{
    return phonePattern().match(text).hasMatch();
}

QString UIFicheInfoRowWithTwoLabels::tapUrlFor(const QString& text)
{
    // The e-mail test comes first and wins when both would match. "0612345678" gives
    // "tel:0612345678". Anything else gives a null string, which callers test with isNull.
    if (isEmailValue(text))
        return MAILTO + text;
    if (isPhoneValue(text))
        return TEL + text;
    return QString();
}

QString UIFicheInfoRowWithTwoLabels::prepareRichText(const QString& html)
{
    return StringUtils::setAllHTMLLinkExternal(StringUtils::removeSuccessiveNewLines(html));
}

bool UIFicheInfoRowWithTwoLabels::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must come first, because the cast to a mouse event below relies on it.
    if (event->type() == QEvent::MouseButtonRelease && !m_tapUrl.isNull()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release must fall inside the watched cell, so a press dragged out of it opens
        // nothing. Returning true consumes the event; all others go on to the base class.
        if (widget && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            QDesktopServices::openUrl(QUrl(m_tapUrl));
            return true;
        }
    }
    return UIFicheInfoRowBase::eventFilter(watched, event);
}
