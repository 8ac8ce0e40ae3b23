/*
 * Shows one title and value pair and keeps both cells at the width computed for a row's label. The
 * width is set at construction from the current host and again at each resize event, for which the
 * widget stays registered until it is destroyed. Setting a value stores the raw text, derives what
 * to display from it, and sends that to the rich or the plain setter of the value field.
 */
#include "infosheet/rows/JoinData.h"

#include "infosheet/rows/RichTextField.h"
#include "infosheet/rows/UIFicheInfoRowBase.h"

#include "protocol/events/EventDispatcher.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/ui/IPopUpHost.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// A link target cannot leave its quoted attribute: the characters that
// would are percent-encoded, which keeps the address it names.
QString escapedForAttribute(const QString& address)
{
    QString out;
    out.reserve(address.size());
    // The percent sign is left as it is, so an address that is already encoded is not encoded
    // twice: "a%20b'c" becomes "a%20b%27c".
    for (const QChar c : address) {
        switch (c.unicode()) {
        case '\'':
            out += QStringLiteral("%27");
            break;
        case '"':
            out += QStringLiteral("%22");
            break;
        case '<':
            out += QStringLiteral("%3C");
            break;
        case '>':
            out += QStringLiteral("%3E");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

JoinData::JoinData(QWidget* parent) : QWidget(parent), m_title(new QLabel(this)), m_value(new RichTextField(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(MARGIN_LEFT_RIGHT, MARGIN_TOP_BOTTOM, MARGIN_LEFT_RIGHT, MARGIN_TOP_BOTTOM);
    box->setSpacing(0);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_value->setObjectName(QStringLiteral("fieldValue"));
    // The value is written in the label's colour: white would vanish on the
    // light sheet.
    QPalette palette = m_value->palette();
    palette.setColor(QPalette::Text, m_title->palette().color(QPalette::WindowText));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_value->setPalette(palette);
    box->addWidget(m_title, 0, Qt::AlignTop);
    box->addWidget(m_value, 0, Qt::AlignTop);
    // Takes up the spare width, so the two fixed-width cells stay together on the left.
    box->addStretch(1);
    // Without a current host no width is fixed here and no resize will be heard; applyWidth can
    // still be called directly.
    if (IPopUpHost* host = IPopUpHost::current()) {
        host->hostEvents().addEventListener(HostResizeEvent::RESIZE, this, &JoinData::onHostResize);
        applyWidth(host->hostWidth());
    }
}

JoinData::~JoinData()
{
    // The host is looked up again because it may be gone by now. Unregistering keeps it from
    // calling a destroyed widget.
    if (IPopUpHost* host = IPopUpHost::current())
        host->hostEvents().removeEventListener(HostResizeEvent::RESIZE, this, &JoinData::onHostResize);
}

void JoinData::applyWidth(int applicationWidth)
{
    const int width = UIFicheInfoRowBase::labelWidthFor(applicationWidth);
    // A width of zero or less keeps the cells as they were.
    if (width <= 0)
        return;
    m_title->setFixedWidth(width);
    m_value->setFixedWidth(width);
}

void JoinData::onHostResize(HostResizeEvent& event)
{
    applyWidth(event.width());
}

QString JoinData::displayedText(const QString& value, bool* isRich)
{
    QString shown = value;
    // Only the start of the text is tested, case included; "http" also covers "https". The value
    // is escaped in two ways: for "www'x" the link target becomes "www%27x", while the visible
    // text goes through HTML escaping.
    if (value.startsWith(QLatin1String("http")) || value.startsWith(QLatin1String("www"))) {
        shown = QStringLiteral("<a href='") + escapedForAttribute(value) + QStringLiteral("'>") + value.toHtmlEscaped()
                + QStringLiteral("</a>");
    }
    // Tested on the text after link building, so a generated link counts as rich. Otherwise the
    // first character decides: markup after a leading space is shown as plain text.
    const bool rich = shown.startsWith(QLatin1Char('<'));
    if (rich && shown.startsWith(QLatin1String("<a")))
        shown = QStringLiteral("<u>") + shown + QStringLiteral("</u>");
    if (isRich)
        *isRich = rich;
    return shown;
}

void JoinData::setFieldValue(const QString& value)
{
    // Keeps the value as given, so fieldValue() returns it without the link markup.
    m_fieldValue = value;
    bool rich = false;
    const QString shown = displayedText(value, &rich);
    if (rich)
        m_value->setRichText(shown);
    else
        m_value->setPlainValue(shown);
}
