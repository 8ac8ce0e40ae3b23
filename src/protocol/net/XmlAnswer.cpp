/*
 * Turns server bytes into a shared pugixml tree or a plain text value, and writes either back as
 * text. The parse functions report failure through a null result and the optional error string,
 * which success clears.
 */
#include "protocol/net/XmlAnswer.h"

#include <sstream>

XmlAnswer XmlAnswer::parse(const QByteArray& data, QString* error)
{
    auto document = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result =
        document->load_buffer(data.constData(), size_t(data.size()), PARSE_OPTIONS, pugi::encoding_auto);
    XmlAnswer answer;
    if (!result) {
        if (error)
            *error = QString::fromUtf8(result.description()) + QStringLiteral(" (position ")
                     + QString::number(result.offset) + QLatin1Char(')');
        return answer;
    }
    if (error)
        *error = QString();
    // Stored only after a successful parse, so a failed one leaves the answer null instead of
    // holding a partial tree.
    answer.m_document = std::move(document);
    return answer;
}

XmlAnswer XmlAnswer::parseAnswer(const QByteArray& data, QString* error)
{
    // "8080" becomes a text value, and so does empty data.
    if (!data.contains('<')) {
        if (error)
            *error = QString();
        return fromText(QString::fromUtf8(data));
    }
    return parse(data, error);
}

XmlAnswer XmlAnswer::fromText(const QString& text)
{
    XmlAnswer answer;
    // A null string would make isNull() true, so it becomes an empty one.
    answer.m_text = text.isNull() ? QString("") : text;
    return answer;
}

pugi::xml_node XmlAnswer::root() const
{
    return m_document ? m_document->document_element() : pugi::xml_node();
}

QString XmlAnswer::localName() const
{
    const QString name = QString::fromUtf8(root().name());
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    // "a:port" gives "port".
    return colon < 0 ? name : name.mid(colon + 1);
}

QString XmlAnswer::toString() const
{
    if (m_document)
        return nodeText(root());
    return m_text.isNull() ? QString("") : m_text;
}

QString XmlAnswer::nodeText(const pugi::xml_node& node)
{
    if (!node)
        return QString("");
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}
