#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <type_traits>

// Fills option objects from XML by field name. The fields are the writable
// Q_PROPERTYs (MEMBER or WRITE) of a QObject or a Q_GADGET, those of QObject
// itself excepted. Names and texts come from the element's attributes, then its
// direct children (a child's own text wins over an attribute of the same name).
// Conversion by declared type: int and uint (a leading "0x" or "#" reads the
// hexadecimal digits after it; otherwise a decimal integer from the start;
// 32-bit wrap; no number gives 0), double (a decimal real from the start; NaN
// when none), QString (unchanged), QStringList (one leading "[" and trailing "]"
// dropped, cut at commas and the blanks around them), bool (only "true").
// Other types and unknown names are ignored; a null element changes nothing.
class XMLUtils {
public:
    static void populateModel(QObject* model, const pugi::xml_node& element);

    template <class T>
        requires(!std::is_base_of_v<QObject, T>)
    static void populateModel(T& gadget, const pugi::xml_node& element)
    {
        populate(T::staticMetaObject, &gadget, false, element);
    }

    // The conversions, exposed for the readers that map single values.
    static quint32 toUInt32(const QString& text);
    static double toReal(const QString& text);
    static QStringList toList(const QString& text);

    // Calls visit(n) for every node below `node` (not `node` itself), in
    // document order, without recursion: answers may nest to any depth. A
    // visitor that returns bool skips the subtree of a node it answers false.
    // The tree must not change during the walk.
    template <class Visit>
    static void forEachDescendant(const pugi::xml_node& node, Visit&& visit)
    {
        pugi::xml_node current = node ? node.first_child() : pugi::xml_node();
        while (current) {
            bool descend = true;
            if constexpr (std::is_same_v<std::invoke_result_t<Visit&, const pugi::xml_node&>, bool>)
                descend = visit(static_cast<const pugi::xml_node&>(current));
            else
                visit(static_cast<const pugi::xml_node&>(current));
            if (const pugi::xml_node child = current.first_child(); descend && child) {
                current = child;
                continue;
            }
            while (current != node && !current.next_sibling())
                current = current.parent();
            current = current == node ? pugi::xml_node() : current.next_sibling();
        }
    }

    // The text directly inside an element (its own text and CDATA children).
    static QString ownText(const pugi::xml_node& element);
    // Every text and CDATA below the node, in document order; "" for a null
    // node. Walked without recursion: answers may nest to any depth.
    static QString textContent(const pugi::xml_node& node);
    // The elements of that name below the node, in document order, without
    // recursion.
    static QList<pugi::xml_node> descendants(const pugi::xml_node& node, const char* name);
    // Removes the node and its subtree, leaves first: pugixml frees a subtree
    // by recursion, which a deep answer would overflow.
    static void removeNode(pugi::xml_node node);

    // The text as the content of an element or a double-quoted attribute
    // value: "&", "<", ">" and '"' as entities, tab and line breaks as
    // character references (a parser would otherwise normalise them), other
    // control characters, which XML cannot carry, dropped.
    static QString escapeText(const QString& text);

private:
    static void populate(const QMetaObject& meta, void* object, bool isQObject, const pugi::xml_node& element);
};
