#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <pugixml.hpp>

// A parsed XML document shared by whoever keeps it, or a plain text value (an
// answer without markup, such as a port number), or nothing. Every XML parse
// of the system keeps whitespace-only text nodes (PARSE_OPTIONS).
class XmlAnswer {
public:
    static constexpr unsigned int PARSE_OPTIONS = pugi::parse_default | pugi::parse_ws_pcdata;

    XmlAnswer() = default;

    // Parses raw bytes (the encoding is taken from a BOM or the declaration).
    // On failure the result is null and *error holds the parser's message.
    static XmlAnswer parse(const QByteArray& data, QString* error = nullptr);
    // Same, but data without any markup becomes a text value.
    static XmlAnswer parseAnswer(const QByteArray& data, QString* error = nullptr);
    static XmlAnswer parseText(const QString& text, QString* error = nullptr) { return parse(text.toUtf8(), error); }
    static XmlAnswer fromText(const QString& text);

    bool isNull() const { return !m_document && m_text.isNull(); }
    bool isText() const { return !m_document && !m_text.isNull(); }
    bool isXml() const { return bool(m_document); }

    const pugi::xml_document* document() const { return m_document.get(); }
    // The document element; a null node for a text value or nothing.
    pugi::xml_node root() const;
    // The root's name without its namespace prefix.
    QString localName() const;
    // The text form: the text value itself, or the root element written out.
    QString toString() const;

    // An element written out exactly, without added indentation.
    static QString nodeText(const pugi::xml_node& node);

private:
    std::shared_ptr<pugi::xml_document> m_document;
    QString m_text;
};
