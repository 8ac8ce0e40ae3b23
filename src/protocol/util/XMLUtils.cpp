/*
 * Turns XML text into typed values, writes them into Qt properties by name, and offers walking,
 * deleting and escaping helpers on top of pugixml. populateModel leads to populate, which gathers
 * the attributes and child elements of one element into a single name-to-text table, then converts
 * each text by the declared type of the matching property through toUInt32, toReal or toList.
 * textContent and descendants share the walk of forEachDescendant, whereas removeNode has its own
 * loop because it changes the tree as it goes. Nothing is remembered between calls.
 */
#include "protocol/util/XMLUtils.h"

#include "protocol/util/StringUtils.h"

#include <QHash>
#include <QMetaProperty>
#include <QRegularExpression>

#include <cstring>
#include <limits>

namespace {

// ASCII digits only. QChar::isDigit also accepts other Unicode digits, for which the subtraction
// of u'0' in toUInt32 would give a wrong value.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

quint32 XMLUtils::toUInt32(const QString& text)
{
    int prefix = 0;
    if (text.startsWith(QLatin1String("0x")))
        prefix = 2;
    else if (text.startsWith(QLatin1Char('#')))
        prefix = 1;
    // The prefix counts only when a hexadecimal digit follows it: "0x1F" gives 31 and "#10" gives
    // 16. "0xZZ" falls through to the decimal reading, which takes the "0", stops at the "x" and
    // gives 0.
    if (prefix && prefix < text.size() && StringUtils::hexDigitValue(text.at(prefix)) >= 0) {
        quint32 value = 0;
        for (int i = prefix; i < text.size() && StringUtils::hexDigitValue(text.at(i)) >= 0; ++i)
            value = value * 16u + quint32(StringUtils::hexDigitValue(text.at(i)));
        return value;
    }
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    quint32 value = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i)
        value = value * 10u + quint32(text.at(i).unicode() - u'0');
    // Negating in unsigned arithmetic is well defined: "-5" gives 4294967291, which populate casts
    // back to -5 for an int property.
    return negative ? 0u - value : value;
}

double XMLUtils::toReal(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    int digits = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i)
        ++digits;
    if (i < text.size() && text.at(i) == QLatin1Char('.'))
        for (++i; i < text.size() && isDigit(text.at(i)); ++i)
            ++digits;
    if (digits == 0)
        return std::numeric_limits<double>::quiet_NaN();
    int end = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < text.size() && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
            ++j;
        if (j < text.size() && isDigit(text.at(j))) {
            while (j < text.size() && isDigit(text.at(j)))
                ++j;
            end = j;
        }
    }
    return text.mid(start, end - start).toDouble();
}

QStringList XMLUtils::toList(const QString& text)
{
    static const QRegularExpression comma(QStringLiteral("\\s*,\\s*"));
    QString t = text;
    if (t.startsWith(QLatin1Char('[')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char(']')))
        t.chop(1);
    // Empty parts are kept, so "a,,b" gives three entries and "[]" gives one empty entry. Blanks
    // at the outer ends stay: "[ a , b ]" gives " a" and "b ".
    return t.split(comma);
}

QString XMLUtils::ownText(const pugi::xml_node& element)
{
    QString text = QStringLiteral("");
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += fromUtf8(child.value());
    return text;
}

QString XMLUtils::textContent(const pugi::xml_node& node)
{
    QString text = QStringLiteral("");
    XMLUtils::forEachDescendant(node, [&text](const pugi::xml_node& n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += fromUtf8(n.value());
    });
    return text;
}

QList<pugi::xml_node> XMLUtils::descendants(const pugi::xml_node& node, const char* name)
{
    QList<pugi::xml_node> found;
    // The visitor returns nothing, so the walk also goes into matching elements: a match nested in
    // another match is listed after it.
    XMLUtils::forEachDescendant(node, [&found, name](const pugi::xml_node& n) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
            found << n;
    });
    return found;
}

void XMLUtils::removeNode(pugi::xml_node node)
{
    if (!node || !node.parent())
        return;
    pugi::xml_node current = node;
    // Goes down through last children to a leaf, removes it and resumes from its parent. With
    // children a and b, the order is b, a, then the node itself.
    for (;;) {
        if (const pugi::xml_node child = current.last_child()) {
            current = child;
            continue;
        }
        pugi::xml_node parent = current.parent();
        // Must be read before remove_child, which destroys what current refers to.
        const bool last = current == node;
        parent.remove_child(current);
        if (last)
            return;
        current = parent;
    }
}

QString XMLUtils::escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\t': out += QStringLiteral("&#9;"); break;
        case u'\n': out += QStringLiteral("&#10;"); break;
        case u'\r': out += QStringLiteral("&#13;"); break;
        default:
            if (c.unicode() >= 0x20 && c.unicode() != 0xfffe && c.unicode() != 0xffff)
                out += c;
        }
    }
    return out;
}

void XMLUtils::populateModel(QObject* model, const pugi::xml_node& element)
{
    if (model)
        populate(*model->metaObject(), model, true, element);
}

void XMLUtils::populate(const QMetaObject& meta, void* object, bool isQObject, const pugi::xml_node& element)
{
    if (!element || element.type() != pugi::node_element)
        return;

    // A later insert replaces an earlier one, so children must come after attributes; among
    // children of the same name the last one wins.
    QHash<QString, QString> texts;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        texts.insert(fromUtf8(a.name()), fromUtf8(a.value()));
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            texts.insert(fromUtf8(child.name()), ownText(child));

    // Inherited properties are numbered first and an unknown name gives -1, so the single test
    // against firstOwn rejects both unknown names and those of QObject. For a gadget the limit is
    // 0 and only unknown names fail.
    const int firstOwn = isQObject ? QObject::staticMetaObject.propertyCount() : 0;
    // The hash has no defined order, so a property setter must not count on another property
    // having been written before it.
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        const int index = meta.indexOfProperty(it.key().toUtf8().constData());
        if (index < firstOwn)
            continue;
        const QMetaProperty property = meta.property(index);
        if (!property.isWritable() || property.isConstant())
            continue;

        QVariant value;
        switch (property.metaType().id()) {
        case QMetaType::Int: value = QVariant::fromValue(qint32(toUInt32(it.value()))); break;
        case QMetaType::UInt: value = QVariant::fromValue(toUInt32(it.value())); break;
        case QMetaType::Double: value = toReal(it.value()); break;
        case QMetaType::QString: value = it.value(); break;
        case QMetaType::QStringList: value = toList(it.value()); break;
        case QMetaType::Bool: value = it.value() == QLatin1String("true"); break;
        default: continue;
        }
        // The cast back from void* is valid only because populateModel passed a QObject pointer
        // along with isQObject true.
        if (isQObject)
            property.write(static_cast<QObject*>(object), value);
        else
            property.writeOnGadget(object, value);
    }
}
