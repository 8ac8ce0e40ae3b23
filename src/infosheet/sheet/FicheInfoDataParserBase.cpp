/*
 * Turns a sheet answer into a record of flags, texts, layout and form elements. The untyped
 * parseXML unpacks its arguments and calls the typed one, which first completes the answer's tree
 * with fields for empty joined tables and then walks the fields in order. For each field,
 * getFicheInfoType picks the element type from the field and its surroundings in the tree. Fields
 * of a row type load straight from the answer, while a joined table is gathered into its own
 * document, which the record keeps. The answer is therefore modified by parsing, although it is
 * passed as const.
 */
#include "infosheet/sheet/FicheInfoDataParserBase.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/plugins/IPluginManager.h"
#include "app/plugins/Plugin.h"
#include "app/plugins/PluginManagerBase.h"
#include "infosheet/sheet/IMultimediaPlugin.h"
#include "infosheet/rows/IUIFicheInfoJoinComponent.h"
#include "infosheet/rows/IUIFicheInfoProxy.h"
#include "infosheet/rows/UIFicheInfoFactory.h"
#include "infosheet/layout/UIFicheInfoLayoutFactory.h"
#include "infosheet/references/UIFicheInfoReferenceTypes.h"
#include "infosheet/rows/UIFicheInfoTypes.h"
#include "infosheet/rows/UIFilterValueType.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/XMLUtils.h"

#include <QSet>

namespace {

const LogOrigin ORIGIN(QStringLiteral("FicheInfoDataParserBase"));

QString textOf(const pugi::xml_node& node)
{
    return XMLUtils::textContent(node);
}

// A missing node or attribute reads as empty text, which lets callers compare without testing for
// presence first.
QString attributeOf(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// The "ref" elements at any depth below the presentation of a field's "INFO".
QList<pugi::xml_node> presentationRefs(const pugi::xml_node& info)
{
    return XMLUtils::descendants(info.child("presentation"), "ref");
}

// Viewing type of a field that has no edit control of its own.
QString readOnlyType(const pugi::xml_node& values)
{
    // The order decides: a LINK child wins over an IMAGE child, and both win over the boolean
    // type. A missing values node matches none of them and ends as a label.
    if (values.child("LINK"))
        return UIFicheInfoTypes::HTML_LINK;
    if (values.child("IMAGE"))
        return UIFicheInfoTypes::IMAGE;
    if (attributeOf(values.child("VAL"), "fieldType") == UIFilterValueType::BOOLEAN)
        return UIFicheInfoTypes::CHECKBOX;
    return UIFicheInfoTypes::LABEL;
}

} // namespace

// A missing owner argument becomes null and a missing edit flag becomes false. On success the
// result holds exactly a FicheInfoDataBasePtr, so std::any_cast must name that type; on failure it
// is empty.
std::any FicheInfoDataParserBase::parseXML(const pugi::xml_node& answer, const QVariantList& arguments)
{
    IFicheInfo* owner = arguments.size() > 0 ? arguments.at(0).value<IFicheInfo*>() : nullptr;
    const bool isEdition = arguments.size() > 1 && arguments.at(1).toBool();
    FicheInfoDataBasePtr data = parseXML(answer, owner, isEdition);
    if (!data)
        return {};
    return data;
}

FicheInfoDataBasePtr FicheInfoDataParserBase::parseXML(const pugi::xml_node& answer, IFicheInfo* owner, bool isEdition)
{
    // Only logged: parsing goes on without an owner, and the multimedia path is then left empty.
    if (!owner)
        DebugLogger::error(NO_OWNER_ERROR, ORIGIN, QStringLiteral("parseXML"));

    // Accepts either a whole document or its root element. Taking the first element child skips a
    // declaration or comment placed before the root.
    pugi::xml_node root = answer;
    if (root.type() == pugi::node_document)
        root = root.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });

    auto data = std::make_shared<FicheInfoDataBase>();
    // The node's text is itself parsed as an answer of its own.
    if (const pugi::xml_node paramXML = root.child("PARAMXML"))
        data->setParamXML(XmlAnswer::parseText(XmlAnswer::nodeText(paramXML)));
    data->setLogoUrl(textOf(root.child("LOGO")));
    data->setCopyright(textOf(root.child("COPYRIGHT")));
    data->setPort(textOf(root.child("PORT")));

    pugi::xml_node info = root.child("INFO");
    // The fields, rights and layout are all read below INFO, so without it the partly filled
    // record is dropped and the caller gets null.
    if (!info) {
        DebugLogger::error(NO_INFO_ERROR, ORIGIN, QStringLiteral("parseXML"));
        return nullptr;
    }

    data->setIdent(textOf(info.child("IDENT")));
    data->setInfoName(textOf(root.child("COUCHE").child("NAME")));
    // Just the exact text "1" grants the right; a missing node or a text such as "true" gives
    // false.
    data->setCanUdpate(textOf(info.child("CAN_UPDATE")) == QLatin1String("1"));
    data->setCanDelete(textOf(info.child("CAN_DELETE")) == QLatin1String("1"));

    const pugi::xml_node presentation = info.child("presentation");
    if (presentation) {
        readMultimediaPath(*data, presentation, root, owner);
        const QString title = textOf(presentation.child("title"));
        if (!title.isEmpty())
            data->setInfoTitle(title);
    }

    QList<pugi::xml_node> joins;
    for (const pugi::xml_node& parameters : info.children("JOINPARAMETERS"))
        for (const pugi::xml_node& item : parameters.children("ITEMJOIN"))
            joins.append(item);

    // Must come before the field loop, which then meets the added fields like those that were in
    // the answer.
    addEmptyJoinedTables(info, joins);

    data->setFicheInfoLayout(UIFicheInfoLayoutFactory::create(presentation, isEdition));

    QList<UIFicheInfoElementPtr> elements;
    QSet<QString> tablesWithElement;
    for (pugi::xml_node field : info.children("VALEUR_INFO")) {
        const QString name = textOf(field.child("NAME"));
        const QString table = textOf(field.child("TABLEFROM"));
        QList<pugi::xml_node> tableJoins;
        bool tableCanAdd = false;
        // A table can have several joins, and one that allows adding is enough. With two joins on
        // the same table, canadd "false" then "true", both are collected and tableCanAdd ends
        // true.
        for (const pugi::xml_node& join : joins) {
            if (attributeOf(join, "tablefrom") != table)
                continue;
            tableJoins.append(join);
            tableCanAdd = tableCanAdd || attributeOf(join, "canadd") == QLatin1String("true");
        }
        // Has to precede getFicheInfoType, which looks for this child, and makeTable, which copies
        // the field with it.
        if (tableCanAdd)
            field.append_child("CAN_ADD").text().set("true");

        const QString type = getFicheInfoType(field, isEdition);
        if (UIFicheInfoTypes::isRow(type)) {
            UIFicheInfoElementPtr element = UIFicheInfoFactory::createFicheInfoComp(type, owner);
            giveProxy(element);
            element->setName(name);
            element->loadXML(field);
            elements.append(element);
        } else if (UIFicheInfoTypes::isTable(type)) {
            // The first table-type field builds the element for its whole table, and later ones
            // are skipped. With fields A and B of table T, then C of table U, A creates T's
            // element, B is passed over and C creates U's.
            if (tablesWithElement.contains(table))
                continue;
            tablesWithElement.insert(table);
            elements.append(makeTable(*data, type, table, info, owner, tableJoins, tableCanAdd));
        } else {
            // A null type comes from a field of the sheet's own table that has no COL_VALEUR. It
            // is left out and the other fields are still read.
            DebugLogger::warn(UNKNOWN_TYPE_WARNING + (type.isNull() ? QStringLiteral("null") : type), ORIGIN,
                              QStringLiteral("parseXML"));
        }
    }
    data->setFicheInfoComps(elements);
    return data;
}

void FicheInfoDataParserBase::readMultimediaPath(FicheInfoDataBase& data, const pugi::xml_node& presentation,
                                                 const pugi::xml_node& answer, IFicheInfo* owner) const
{
    // Each link of this chain may be null; a non-null plugins therefore also proves that owner can
    // be used below.
    IFicheInfoManager* manager = owner ? owner->ficheInfoManager() : nullptr;
    IPluginManager* plugins = manager ? manager->pluginManager() : nullptr;
    if (!plugins)
        return;
    for (const pugi::xml_node& ref : XMLUtils::descendants(presentation, "ref")) {
        if (attributeOf(ref, "type") != UIFicheInfoReferenceTypes::PLUGIN)
            continue;
        // The id must split into exactly two parts at the dot: "a.b" passes, while "a" or "a.b.c"
        // is logged and only that reference is skipped.
        const QStringList parts = attributeOf(ref, "id").split(QLatin1Char('.'));
        if (parts.size() != 2) {
            DebugLogger::error(BAD_PLUGIN_ERROR, ORIGIN, QStringLiteral("parseXML"));
            continue;
        }
        if (parts.at(0) != PluginManagerBase::MULTIMEDIA_BROWSER)
            continue;
        Plugin* plugin = plugins->getPluginByName(PluginManagerBase::MULTIMEDIA_BROWSER);
        // The shared pointer keeps the instance alive during the call below; a null one makes the
        // cast give null too.
        std::shared_ptr<IPlugin> instance = plugin ? plugin->instance() : nullptr;
        auto* multimedia = dynamic_cast<IMultimediaPlugin*>(instance.get());
        if (!multimedia)
            continue;
        const QString id = multimedia->getMultimediaID(owner->srm(), answer);
        // The loop does not stop here, so with several matching references the last non-empty id
        // is kept.
        if (!id.isEmpty())
            data.setMultimediaPath(id);
    }
}

// The node is passed by value but is a handle, so the appended fields land in the caller's tree.
void FicheInfoDataParserBase::addEmptyJoinedTables(pugi::xml_node info, const QList<pugi::xml_node>& joins)
{
    QSet<QString> tablesWithFields;
    for (const pugi::xml_node& field : info.children("VALEUR_INFO"))
        tablesWithFields.insert(textOf(field.child("TABLEFROM")));
    for (const pugi::xml_node& join : joins) {
        const QString table = attributeOf(join, "tablefrom");
        // Since each handled table joins the set, two joins that allow adding to the same empty
        // table give one field, not two.
        if (tablesWithFields.contains(table) || attributeOf(join, "canadd") != QLatin1String("true"))
            continue;
        // The new field has a table but no NAME or COL_VALEUR. The main loop later marks it with
        // CAN_ADD, which leads getFicheInfoType to a join table unless a presentation reference
        // matches first.
        pugi::xml_node tableFrom = info.append_child("VALEUR_INFO").append_child("TABLEFROM");
        tableFrom.text().set(table.toUtf8().constData());
        tableFrom.append_attribute("joinedInfosheet").set_value(join.attribute("joininfosheet").value());
        tablesWithFields.insert(table);
    }
}

// Collects the identifiers and then the fields of one table under a single root, and loads one
// element from it. Fields of that table already shown as rows are copied as well.
UIFicheInfoElementPtr FicheInfoDataParserBase::makeTable(FicheInfoDataBase& data, const QString& type,
                                                         const QString& table, const pugi::xml_node& info,
                                                         IFicheInfo* owner, const QList<pugi::xml_node>& joins,
                                                         bool canAdd) const
{
    auto container = std::make_shared<pugi::xml_document>();
    pugi::xml_node r = container->append_child("r");
    for (const pugi::xml_node& ident : info.children("VALEUR_IDENT"))
        if (textOf(ident.child("TABLEFROM")) == table)
            r.append_copy(ident);
    for (const pugi::xml_node& field : info.children("VALEUR_INFO"))
        if (textOf(field.child("TABLEFROM")) == table)
            r.append_copy(field);
    // The local pointer ends with this method, so the record must share the document for nodes in
    // it to stay valid.
    data.holdDocument(container);

    UIFicheInfoElementPtr element;
    // Hooks are asked in list order and the first one to return an element wins; the factory
    // serves when none does. An empty function is skipped because calling it would throw.
    for (const Hook& hook : hooks()) {
        element = hook ? hook(type, owner, table) : nullptr;
        if (element)
            break;
    }
    if (!element)
        element = UIFicheInfoFactory::createFicheInfoComp(type, owner);
    // Done before loadXML, so the setting is already in place while the element loads.
    giveProxy(element);
    element->loadXML(r);
    if (auto* join = dynamic_cast<IUIFicheInfoJoinComponent*>(element.get())) {
        DebugLogger::info(JOIN_PARAMETERS_INFO, ORIGIN, QStringLiteral("parseXML"));
        join->setJoinInfo(joins);
        if (canAdd)
            join->addButton();
    }
    return element;
}

// Elements without the proxy interface are left alone. The flag is read at this moment, so a later
// setUseProxy does not reach elements already made.
void FicheInfoDataParserBase::giveProxy(const UIFicheInfoElementPtr& element) const
{
    if (auto* proxy = dynamic_cast<IUIFicheInfoProxy*>(element.get()))
        proxy->setUseProxy(m_useProxy);
}

// The field must still sit in its answer: the parent node supplies the presentation references and
// the table identifiers, and a detached copy would lose both.
QString FicheInfoDataParserBase::getFicheInfoType(const pugi::xml_node& valeurInfo, bool isBeingUpdated)
{
    const pugi::xml_node values = valeurInfo.child("COL_VALEUR");
    const pugi::xml_node info = valeurInfo.parent();
    const QString name = textOf(valeurInfo.child("NAME"));
    const QString table = textOf(valeurInfo.child("TABLEFROM"));

    if (table == FROM_ORVIK_TABLE_NAME) {
        if (!values)
            return QString();
        if (!isBeingUpdated)
            return readOnlyType(values);
        const pugi::xml_node val = values.child("VAL");
        // Dates and booleans are tested before "editable", so that attribute only chooses between
        // a label and a text input for the remaining types.
        if (attributeOf(val, "type") == QLatin1String("value")) {
            const QString valueType = attributeOf(val, "fieldType");
            if (valueType == UIFilterValueType::DATE)
                return UIFicheInfoTypes::DATE_INPUT;
            if (valueType == UIFilterValueType::BOOLEAN)
                return UIFicheInfoTypes::CHECKBOX;
            if (attributeOf(val, "editable") != QLatin1String("true"))
                return UIFicheInfoTypes::LABEL;
            return UIFicheInfoTypes::TEXT_INPUT;
        }
        // Any other value type is a choice list, linked when a presentation reference of that type
        // bears the field's name.
        for (const pugi::xml_node& ref : presentationRefs(info))
            if (attributeOf(ref, "id") == name && attributeOf(ref, "type") == UIFicheInfoReferenceTypes::LINKED_COMBO)
                return UIFicheInfoTypes::COMBOBOX_LINKED;
        return UIFicheInfoTypes::COMBOBOX;
    }

    // A joined field that the presentation places by itself, with both name and table matching,
    // becomes a viewing row even in edit mode.
    for (const pugi::xml_node& ref : presentationRefs(info))
        if (attributeOf(ref, "id") == name && attributeOf(ref, "source") == table)
            return readOnlyType(values);

    // One identifier for the table is enough to make it a join table. Without any, CAN_ADD gives
    // the same type, so that a first record can be added.
    for (const pugi::xml_node& ident : info.children("VALEUR_IDENT"))
        if (textOf(ident.child("TABLEFROM")) == table)
            return UIFicheInfoTypes::TABLE_JOIN;
    if (valeurInfo.child("CAN_ADD"))
        return UIFicheInfoTypes::TABLE_JOIN;
    return UIFicheInfoTypes::TABLE_SIMPLE;
}

// The list is created on the first call, so static initialisers can use it whatever order they run
// in.
QList<FicheInfoDataParserBase::Hook>& FicheInfoDataParserBase::hooks()
{
    static QList<Hook> list;
    return list;
}
