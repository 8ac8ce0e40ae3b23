/*
 * Converts between a QTextDocument and the tag markup, in both directions. Reading walks the tags
 * in one pass, inserts the text found between them at a single cursor, and keeps a current
 * character format with a stack of the formats to return to. Writing goes block by block and
 * fragment by fragment, giving each fragment a complete FONT element, so its output nests less
 * than what reading accepts. Both directions share the escaping pair. Nothing is kept between
 * calls except the compiled patterns and the entity table.
 */
#include "mapcore/exchange/RichTextMarkup.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/NumberUtils.h"

#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The counterpart of alignOf. An alignment with none of the three tested flags, including an unset
// one, is written as LEFT.
QString alignName(Qt::Alignment alignment)
{
    if (alignment.testFlag(Qt::AlignHCenter))
        return QStringLiteral("CENTER");
    if (alignment.testFlag(Qt::AlignRight))
        return QStringLiteral("RIGHT");
    if (alignment.testFlag(Qt::AlignJustify))
        return QStringLiteral("JUSTIFY");
    return QStringLiteral("LEFT");
}

// A missing ALIGN arrives as an empty string and gives left, so a paragraph without the attribute
// does not inherit the alignment of the one before it.
Qt::Alignment alignOf(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    if (upper == QLatin1String("CENTER"))
        return Qt::AlignHCenter;
    if (upper == QLatin1String("RIGHT"))
        return Qt::AlignRight;
    if (upper == QLatin1String("JUSTIFY"))
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

// Names become upper case keys, so lookups must use upper case. Values may be in double quotes, in
// single quotes or bare, and are unescaped here. When a name is repeated, the last value wins.
QHash<QString, QString> attributesOf(const QString& text)
{
    static const QRegularExpression attribute(
        QStringLiteral(R"re(([A-Za-z_][\w:-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>/]+)))re"));
    QHash<QString, QString> out;
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        // Tests the group's position rather than its text, because a quoted value may be empty:
        // FACE='' matches group 3 with no characters.
        if (m.capturedStart(3) >= 0)
            value = m.captured(3);
        else if (m.capturedStart(4) >= 0)
            value = m.captured(4);
        out.insert(m.captured(1).toUpper(), RichTextMarkup::unescape(value));
    }
    return out;
}

// Only the first family of a list is written; without an explicit list, the family of the format's
// font stands in.
QString familyOf(const QTextCharFormat& format)
{
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return format.font().family();
}

// An explicit pixel size comes first, since that is what read sets. A point size is taken over one
// for one, without any resolution conversion: 12.5 points give 13.
int pixelSizeOf(const QTextCharFormat& format)
{
    if (format.hasProperty(QTextFormat::FontPixelSize))
        return format.intProperty(QTextFormat::FontPixelSize);
    const double points = format.fontPointSize();
    if (points > 0)
        return int(std::lround(points));
    const int pixels = format.font().pixelSize();
    return pixels > 0 ? pixels : int(std::lround(format.font().pointSizeF()));
}

QString fontOpening(const QTextCharFormat& format)
{
    const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                           : QColor(Qt::black);
    // LETTERSPACING carries an absolute distance only; percentage spacing, the other type Qt has,
    // is written as 0.
    const double spacing = format.hasProperty(QTextFormat::FontLetterSpacing) &&
                                   format.fontLetterSpacingType() == QFont::AbsoluteSpacing
                               ? format.fontLetterSpacing()
                               : 0;
    const bool kerning = format.hasProperty(QTextFormat::FontKerning) && format.fontKerning();
    return QStringLiteral("<FONT FACE=\"%1\" SIZE=\"%2\" COLOR=\"%3\" LETTERSPACING=\"%4\" KERNING=\"%5\">")
        .arg(RichTextMarkup::escape(familyOf(format)))
        .arg(pixelSizeOf(format))
        .arg(colour.name(QColor::HexRgb).toUpper())
        .arg(spacing)
        .arg(kerning ? 1 : 0);
}

// Closing tags are prepended while opening ones are appended, so they nest properly: bold and
// underlined "x" gives <B><U>x</U></B> inside the FONT element.
QString run(const QTextCharFormat& format, const QString& text)
{
    QString opening;
    QString closing;
    if (format.fontWeight() >= QFont::Bold) {
        opening += QStringLiteral("<B>");
        closing.prepend(QStringLiteral("</B>"));
    }
    if (format.fontItalic()) {
        opening += QStringLiteral("<I>");
        closing.prepend(QStringLiteral("</I>"));
    }
    if (format.fontUnderline()) {
        opening += QStringLiteral("<U>");
        closing.prepend(QStringLiteral("</U>"));
    }
    QString body = RichTextMarkup::escape(text);
    // Done after escaping, otherwise the brackets of BR would be escaped too. On reading, BR
    // starts a new block, so a soft line break comes back as a paragraph break.
    body.replace(QChar::LineSeparator, QStringLiteral("<BR>"));
    return fontOpening(format) + opening + body + closing + QStringLiteral("</FONT>");
}

// A SIZE value in pixels within the accepted range; none for what is not a size.
std::optional<int> fontSizeOf(const QString& text)
{
    bool ok = false;
    const double size = text.toDouble(&ok);
    // A missing SIZE is an empty string, which fails the conversion, so the caller keeps the size
    // already in force.
    if (!ok || std::isnan(size) || size <= 0)
        return std::nullopt;
    // Clamped before rounding, so the conversion to int cannot overflow: 700 becomes 500 and 0.4
    // becomes 1, each with a warning, while 12.5 passes and rounds to 13.
    const double bounded = std::clamp(size, double(RichTextMarkup::MIN_FONT_SIZE), double(RichTextMarkup::MAX_FONT_SIZE));
    if (bounded != size)
        DebugLogger::warn(RichTextMarkup::FONT_SIZE_CLAMPED + QStringLiteral(": ") + text.trimmed() +
                              QStringLiteral(", ramenée à ") + NumberUtils::toText(bounded),
                          "RichTextMarkup", "read");
    return int(std::lround(bounded));
}

} // namespace

void RichTextMarkup::read(QTextDocument* document, const QString& markup, const QTextCharFormat& base)
{
    static const QRegularExpression tag(QStringLiteral(R"re(<(/?)([A-Za-z][A-Za-z0-9]*)([^>]*)>)re"));

    document->clear();
    QTextCursor cursor(document);
    cursor.setBlockCharFormat(base);
    cursor.setCharFormat(base);

    // An element still open, with the format in force before it, which its closing tag restores.
    struct Open {
        QString name;
        QTextCharFormat format;
    };
    QList<Open> open;
    QTextCharFormat current = base;
    // A closing P only notes the break; the block is made when more content comes. Thus
    // "<P>a</P><P>b</P>" gives two blocks, with no empty third one at the end.
    bool pendingBreak = false;
    Qt::Alignment alignment = Qt::AlignLeft;

    const auto newBlock = [&] {
        QTextBlockFormat block;
        block.setAlignment(alignment);
        cursor.insertBlock(block, current);
        pendingBreak = false;
    };
    const auto insertText = [&](const QString& raw) {
        if (raw.isEmpty())
            return;
        if (pendingBreak)
            newBlock();
        cursor.insertText(unescape(raw), current);
    };
    // A block's length counts its separator, so an empty block has length 1.
    const auto blockEmpty = [&] { return cursor.block().length() <= 1; };

    qsizetype position = 0;
    for (auto it = tag.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        insertText(markup.mid(position, m.capturedStart() - position));
        position = m.capturedEnd();

        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toUpper();
        if (name == QLatin1String("P") || name == QLatin1String("LI")) {
            if (closing) {
                pendingBreak = true;
                continue;
            }
            alignment = alignOf(attributesOf(m.captured(3)).value(QStringLiteral("ALIGN")));
            // An empty block with no break pending is reused, such as the one clear() leaves for
            // the first P. After a closing P a new block is needed even if the last is empty,
            // which keeps empty paragraphs.
            if (pendingBreak || !blockEmpty()) {
                newBlock();
            } else {
                QTextBlockFormat block;
                block.setAlignment(alignment);
                cursor.setBlockFormat(block);
            }
            continue;
        }
        if (name == QLatin1String("BR")) {
            // The pending break ends the closed paragraph, then BR adds its own: "a</P><BR>b"
            // gives "a", an empty block and "b".
            if (pendingBreak)
                newBlock();
            newBlock();
            continue;
        }
        // SPAN changes no format but is still stacked, so that its closing tag finds its own
        // entry.
        if (name != QLatin1String("FONT") && name != QLatin1String("B") && name != QLatin1String("I") &&
            name != QLatin1String("U") && name != QLatin1String("SPAN"))
            continue;
        if (closing) {
            // Searches from the innermost element and drops everything opened inside the match:
            // after "<B><I>x</B>" neither bold nor italic remains, and a later </I> finds nothing
            // and is ignored.
            for (qsizetype i = open.size() - 1; i >= 0; --i)
                if (open[i].name == name) {
                    current = open[i].format;
                    open.resize(i);
                    break;
                }
            continue;
        }
        // A self-closed element has no content and no closing tag to come, so stacking it would
        // let its format run on.
        if (m.captured(3).trimmed().endsWith(u'/'))
            continue;
        open.append({name, current});
        if (name == QLatin1String("B")) {
            current.setFontWeight(QFont::Bold);
        } else if (name == QLatin1String("I")) {
            current.setFontItalic(true);
        } else if (name == QLatin1String("U")) {
            current.setFontUnderline(true);
        } else if (name == QLatin1String("FONT")) {
            const QHash<QString, QString> attributes = attributesOf(m.captured(3));
            if (attributes.contains(QStringLiteral("FACE")))
                current.setFontFamilies(QStringList{attributes.value(QStringLiteral("FACE"))});
            if (const std::optional<int> size = fontSizeOf(attributes.value(QStringLiteral("SIZE")))) {
                // The base format may carry a point size; it is removed so that the two kinds of
                // size do not stand side by side.
                current.clearProperty(QTextFormat::FontPointSize);
                current.setProperty(QTextFormat::FontPixelSize, *size);
            }
            const QColor colour(attributes.value(QStringLiteral("COLOR")).trimmed());
            if (colour.isValid())
                current.setForeground(colour);
            const QString kerning = attributes.value(QStringLiteral("KERNING"));
            if (!kerning.isEmpty())
                current.setFontKerning(kerning.trimmed() != QLatin1String("0"));
            bool ok = false;
            const double spacing = attributes.value(QStringLiteral("LETTERSPACING")).toDouble(&ok);
            if (ok && spacing != 0 && std::isfinite(spacing)) {
                current.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                current.setFontLetterSpacing(spacing);
            }
        }
        // An empty paragraph has no fragment to hold its font, so the block keeps it for write.
        // With a break pending, the block at the cursor belongs to the finished paragraph and must
        // stay as it is.
        if (blockEmpty() && !pendingBreak)
            cursor.setBlockCharFormat(current);
    }
    // The text after the last tag, or the whole markup when it has no tag.
    insertText(markup.mid(position));
}

QString RichTextMarkup::write(const QTextDocument* document)
{
    QString out;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        out += QStringLiteral("<P ALIGN=\"") + alignName(block.blockFormat().alignment()) + QStringLiteral("\">");
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().isEmpty())
                continue;
            out += run(fragment.charFormat(), fragment.text());
            any = true;
        }
        // Keeps the font of an empty paragraph, which read takes back into the block's format
        // through the opening FONT tag.
        if (!any)
            out += fontOpening(block.charFormat()) + QStringLiteral("</FONT>");
        out += QStringLiteral("</P>");
    }
    return out;
}

// One pass over the source characters, so the "&" of an entity just written is not escaped again.
// Text that already reads "&lt;" becomes "&amp;lt;", which unescape turns back into "&lt;".
QString RichTextMarkup::escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Replacements are not scanned again, so "&amp;lt;" gives "&lt;" and not "<". An "&" that starts
// no complete entity is copied as ordinary text.
QString RichTextMarkup::unescape(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    static const QRegularExpression entity(QStringLiteral(R"re(&(#x[0-9A-Fa-f]{1,6}|#[0-9]{1,7}|[A-Za-z]{2,6});)re"));
    QString out;
    qsizetype position = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(position, m.capturedStart() - position);
        position = m.capturedEnd();
        const QString name = m.captured(1);
        QString replacement;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x")) ? name.mid(2).toUInt(&ok, 16)
                                                                    : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and values above the last Unicode code point leave the replacement
            // null. Seven decimal digits can reach 9999999, beyond that limit, though still within
            // a uint.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},
                                                       {QStringLiteral("lt"), QStringLiteral("<")},
                                                       {QStringLiteral("gt"), QStringLiteral(">")},
                                                       {QStringLiteral("quot"), QStringLiteral("\"")},
                                                       {QStringLiteral("apos"), QStringLiteral("'")},
                                                       {QStringLiteral("nbsp"), QString(QChar(0xA0))}};
            replacement = named.value(name.toLower());
        }
        // A null replacement marks an unknown name or a refused code, and the entity is then
        // copied as written.
        out += replacement.isNull() ? m.captured(0) : replacement;
    }
    out += text.mid(position);
    return out;
}
