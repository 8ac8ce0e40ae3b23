/*
 * Feeds small hand-built XML answers to FicheInfoDataParserBase and checks what comes out: the
 * element type a field gets, the elements of a sheet and their order, the header values, the log
 * lines and the multimedia path. String helpers build the XML, answerOf wraps it, and the tests
 * pass its root to the parser, mostly with m_owner as the owning sheet. Before a run, init
 * installs a factory hook that returns a TableDouble, so a test can read back what the parser
 * loaded into it. The hook list and the debug log are static state shared by the tests, so init
 * clears both.
 */
#include "SheetBodyDouble.h"
#include "ElementClasses.h"

#include "app/plugins/AbstractPlugin.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/plugins/PluginManagerBase.h"
#include "infosheet/sheet/FicheInfoDataParserBase.h"
#include "infosheet/sheet/IMultimediaPlugin.h"
#include "infosheet/rows/IUIFicheInfoJoinComponent.h"
#include "infosheet/rows/IUIFicheInfoProxy.h"
#include "infosheet/rows/UIFicheInfoRowWithImage.h"
#include "infosheet/rows/UIFicheInfoTypes.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/XMLUtils.h"

#include <QtTest>

namespace {

// A joined-table element that records what the parser hands it.
class TableDouble : public IUIFicheInfoElement, public IUIFicheInfoJoinComponent, public IUIFicheInfoProxy {
public:
    explicit TableDouble(QString type) : type(std::move(type)) {}
    // Each child is noted as its tag and a text: its NAME when it has one, otherwise its
    // TABLEFROM. A VALEUR_INFO named A gives "VALEUR_INFO:A" and a VALEUR_IDENT of table T gives
    // "VALEUR_IDENT:T", so the list shows both the content and its order.
    void loadXML(const pugi::xml_node& xml) override
    {
        for (const pugi::xml_node& child : xml.children())
            loaded << QString::fromUtf8(child.name()) + QLatin1Char(':') +
                          XMLUtils::textContent(child.child(child.child("NAME") ? "NAME" : "TABLEFROM"));
    }
    QString getName() const override { return name; }
    void setName(const QString& n) override { name = n; }
    IFicheInfo* getOwner() const override { return owner; }
    void setOwner(IFicheInfo* o) override { owner = o; }
    void dispose() override {}
    // Counted rather than flagged, so a test can tell one button from two.
    void addButton() override { ++buttons; }
    // Keeps the joininfosheet of each entry received. The list is appended to and not emptied
    // here, so a second call would show up as extra entries.
    void setJoinInfo(const QList<pugi::xml_node>& items) override
    {
        for (const pugi::xml_node& item : items)
            joins << QString::fromUtf8(item.attribute("joininfosheet").value());
    }
    bool useProxy() const override { return proxy; }
    void setUseProxy(bool p) override { proxy = p; }

    QString type;
    QString name;
    IFicheInfo* owner = nullptr;
    QStringList loaded;
    QStringList joins;
    int buttons = 0;
    bool proxy = false;
};

// Stands between the sheet body and the plugins: the parser gets the plugin manager from the
// owner's manager, and receives null unless a test has set one.
class FicheInfoManagerDouble : public IFicheInfoManager {
public:
    IPluginManager* pluginManager() const override { return plugins; }
    void openInfo(const SearchResultModelPtr&, IFicheInfo*) override {}
    IPluginManager* plugins = nullptr;
};

// Answers a preset id and remembers its two arguments, so a test can check which result and which
// node the parser asked about.
class MultimediaPluginDouble : public AbstractPlugin, public IMultimediaPlugin {
public:
    // Fixed to the name under which the multimedia test looks the plugin up; setName below leaves
    // it unchanged.
    QString getName() const override { return PluginManagerBase::MULTIMEDIA_BROWSER; }
    void setName(const QString&) override {}
    QString getMultimediaID(const SearchResultModelPtr& srm, const pugi::xml_node& answer) override
    {
        askedFor = srm;
        askedWith = QString::fromUtf8(answer.name());
        return id;
    }
    QString id;
    SearchResultModelPtr askedFor;
    QString askedWith;
};

// infoContent lands inside INFO, rootContent beside it, directly under ORVIK. Passing both strings
// to one arg call fills %1 and %2 in a single pass, so a percent sign and digit inside the first
// text is not taken for a place marker.
XmlAnswer answerOf(const QString& infoContent, const QString& rootContent = QString())
{
    return XmlAnswer::parseText(QStringLiteral("<ORVIK><COUCHE><NAME>Parcelles</NAME></COUCHE>%1<INFO>%2</INFO></ORVIK>")
                                    .arg(rootContent, infoContent));
}

// A field of the sheet itself, marked by the table name _orvikinfo_. valAttributes go on VAL and
// steer the type; extra follows VAL inside COL_VALEUR, which is where the tests put LINK and
// IMAGE. The name doubles as the title.
QString ownField(const QString& name, const QString& valAttributes, const QString& extra = QString())
{
    return QStringLiteral("<VALEUR_INFO><NAME>%1</NAME><TABLEFROM>_orvikinfo_</TABLEFROM><TITRE>%1</TITRE>"
                          "<COL_VALEUR><VAL %2>v</VAL>%3</COL_VALEUR></VALEUR_INFO>")
        .arg(name, valAttributes, extra);
}

// A field that comes from another table. TABLEFROM holds the table name and an attribute made from
// it, so table T gives Sheet_T. As in ownField, extra lands inside COL_VALEUR, so a node meant for
// VALEUR_INFO itself has to be inserted by the caller.
QString joinedField(const QString& name, const QString& table, const QString& extra = QString())
{
    return QStringLiteral("<VALEUR_INFO><NAME>%1</NAME><TABLEFROM joinedInfosheet=\"Sheet_%2\">%2</TABLEFROM>"
                          "<TITRE>%1</TITRE><COL_VALEUR><VAL fieldType=\"string\">a</VAL>%3</COL_VALEUR></VALEUR_INFO>")
        .arg(name, table, extra);
}

// One entry of JOINPARAMETERS. canAdd is text and not a bool because a test also passes a spelling
// that must not count as true. The attribute here is joininfosheet, whereas joinedField writes
// joinedInfosheet.
QString itemJoin(const QString& table, const QString& canAdd)
{
    return QStringLiteral("<ITEMJOIN tablefrom=\"%1\" canadd=\"%2\" joininfosheet=\"Sheet_%1\" joinfield=\"ID_PARC\" "
                          "joinvalue=\"12\"/>")
        .arg(table, canAdd);
}

// Looks for an exact message at an exact level; a message that merely contains the text does not
// match. init resets the logger, so a line from an earlier test cannot satisfy a check.
bool logged(const QString& message, int type)
{
    for (const DebugMessage& m : DebugLogger::cacheLog())
        if (m.message() == message && m.type() == type)
            return true;
    return false;
}

// Counts direct children with this tag; deeper ones are not seen.
int countOf(const pugi::xml_node& info, const char* name)
{
    int count = 0;
    // The loop variable is not read, hence the attribute that keeps the compiler from warning
    // about it.
    for ([[maybe_unused]] const pugi::xml_node& child : info.children(name))
        ++count;
    return count;
}

} // namespace

class tst_FicheInfoDataParserBase : public QObject {
    Q_OBJECT

private:
    // Tables made by the hook, in order of creation, so at(0) is the first one the parser asked
    // for. The shared pointers keep them readable whatever happens to the parsed data.
    QList<std::shared_ptr<TableDouble>> m_tables;
    SheetBodyDouble m_owner;
    FicheInfoManagerDouble m_manager;

private slots:
    // Runs before each test and each data row. The plugins pointer goes back to null because the
    // multimedia test leaves it on a manager that was local to that test.
    void init()
    {
        DebugLogger::reset();
        m_tables.clear();
        m_owner.manager = &m_manager;
        m_manager.plugins = nullptr;
        FicheInfoDataParserBase::hooks().clear();
        // Returns a double whatever type is asked for and notes that type in it; owner and name
        // are ignored. The lambda captures this, so it must not stay in the static list after the
        // run, and cleanup takes it out.
        FicheInfoDataParserBase::hooks().append([this](const QString& type, IFicheInfo*, const QString&) {
            auto table = std::make_shared<TableDouble>(type);
            m_tables << table;
            return table;
        });
    }
    void cleanup() { FicheInfoDataParserBase::hooks().clear(); }

    // Each row holds the content of INFO, the mode, and the type expected for the field. The rows
    // run from own fields while editing, through own fields while viewing, to fields of a joined
    // table.
    void elementTypeOfField_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("isEdition");
        QTest::addColumn<QString>("expected");

        // The reference sits two levels down, so it is found by searching through nested ct nodes
        // and not among the direct children of presentation.
        const QString linkedRef = QStringLiteral("<presentation><ct type=\"tab\"><ct type=\"fieldset\">"
                                                 "<ref id=\"F\" type=\"LINKED_COMBO\"/></ct></ct></presentation>");
        // Without a COL_VALEUR there is nothing to derive a type from. The expected string is
        // null, not merely empty.
        QTest::newRow("own field without value block")
            << QStringLiteral("<VALEUR_INFO><NAME>F</NAME><TABLEFROM>_orvikinfo_</TABLEFROM></VALEUR_INFO>") << true
            << QString();
        QTest::newRow("edit: read-only text") << ownField("F", "type=\"value\" fieldType=\"string\" editable=\"false\"")
                                              << true << UIFicheInfoTypes::LABEL;
        // While editing, a LINK has no say over an editable own field: the result is an input, not
        // a link.
        QTest::newRow("edit: editable text with a link")
            << ownField("F", "type=\"value\" fieldType=\"string\" editable=\"true\"", "<LINK>http://a</LINK>") << true
            << UIFicheInfoTypes::TEXT_INPUT;
        // A date without an editable attribute still gets the date input, whereas the read-only
        // text above becomes a label.
        QTest::newRow("edit: read-only date") << ownField("F", "type=\"value\" fieldType=\"date\"") << true
                                              << UIFicheInfoTypes::DATE_INPUT;
        QTest::newRow("edit: boolean") << ownField("F", "type=\"value\" fieldType=\"boolean\" editable=\"true\"")
                                       << true << UIFicheInfoTypes::CHECKBOX;
        QTest::newRow("edit: choice list") << ownField("F", "type=\"filter\" fieldType=\"string\"") << true
                                           << UIFicheInfoTypes::COMBOBOX;
        QTest::newRow("edit: linked choice list") << linkedRef + ownField("F", "type=\"filter\"") << true
                                                  << UIFicheInfoTypes::COMBOBOX_LINKED;
        // The field is G and the linked reference names F, so the ordinary choice list is
        // expected.
        QTest::newRow("edit: linked reference for another field")
            << linkedRef + ownField("G", "type=\"filter\"") << true << UIFicheInfoTypes::COMBOBOX;
        // While viewing, a choice list is plain text, even for a field that has a linked
        // reference.
        QTest::newRow("view: choice list") << linkedRef + ownField("F", "type=\"filter\"") << false
                                           << UIFicheInfoTypes::LABEL;
        // Both nodes are present; LINK takes precedence over IMAGE.
        QTest::newRow("view: link before image")
            << ownField("F", "type=\"value\"", "<LINK>http://a</LINK><IMAGE>a.png</IMAGE>") << false
            << UIFicheInfoTypes::HTML_LINK;
        // IMAGE is looked at before the field type, otherwise this boolean would give a checkbox.
        QTest::newRow("view: image") << ownField("F", "type=\"value\" fieldType=\"boolean\"", "<IMAGE>a.png</IMAGE>")
                                     << false << UIFicheInfoTypes::IMAGE;
        QTest::newRow("view: boolean") << ownField("F", "type=\"value\" fieldType=\"boolean\"") << false
                                       << UIFicheInfoTypes::CHECKBOX;
        QTest::newRow("joined: plain table") << joinedField("F", "T") << true << UIFicheInfoTypes::TABLE_SIMPLE;
        // Record ids for the same table turn the simple table into a joined one.
        QTest::newRow("joined: table with record ids")
            << QStringLiteral("<VALEUR_IDENT><TABLEFROM>T</TABLEFROM><VAL>1</VAL></VALEUR_IDENT>") + joinedField("F", "T")
            << false << UIFicheInfoTypes::TABLE_JOIN;
        // CAN_ADD belongs directly under VALEUR_INFO, so it is spliced in before the closing tag.
        // It does the work of the record ids here: there is no VALEUR_IDENT and the result is
        // still TABLE_JOIN.
        QTest::newRow("joined: table that takes records")
            << joinedField("F", "T").replace("</VALEUR_INFO>", "<CAN_ADD>true</CAN_ADD></VALEUR_INFO>") << false
            << UIFicheInfoTypes::TABLE_JOIN;
        QTest::newRow("joined: ids of another table")
            << QStringLiteral("<VALEUR_IDENT><TABLEFROM>U</TABLEFROM></VALEUR_IDENT>") + joinedField("F", "T") << false
            << UIFicheInfoTypes::TABLE_SIMPLE;
        // A reference whose source equals the field's table takes the field out of that table. It
        // is then typed by its content as if for viewing: with isEdition true the LINK still gives
        // HTML_LINK, where the editable own field above gives TEXT_INPUT.
        QTest::newRow("joined: presented with its table as source")
            << QStringLiteral("<presentation><ref id=\"F\" source=\"T\"/></presentation>") +
                   joinedField("F", "T", "<LINK>http://a</LINK>")
            << true << UIFicheInfoTypes::HTML_LINK;
        QTest::newRow("joined: presented from another source")
            << QStringLiteral("<presentation><ref id=\"F\" source=\"U\"/></presentation>") + joinedField("F", "T")
            << false << UIFicheInfoTypes::TABLE_SIMPLE;
        // The first reference to F names table U, the second, nested one names T. The search has
        // to go on past the first; stopping there would give TABLE_SIMPLE.
        QTest::newRow("joined: second reference has the source")
            << QStringLiteral("<presentation><ref id=\"F\" source=\"U\"/><ct type=\"tab\"><ref id=\"F\" source=\"T\"/>"
                              "</ct></presentation>") +
                   joinedField("F", "T")
            << false << UIFicheInfoTypes::LABEL;
    }
    void elementTypeOfField()
    {
        QFETCH(QString, info);
        QFETCH(bool, isEdition);
        QFETCH(QString, expected);
        const XmlAnswer answer = answerOf(info);
        QVERIFY(answer.isXml());
        // child() returns the first VALEUR_INFO, so the field a row is about must be the first one
        // in its XML.
        pugi::xml_node field = answer.root().child("INFO").child("VALEUR_INFO");
        const QString type = FicheInfoDataParserBase::getFicheInfoType(field, isEdition);
        QCOMPARE(type, expected);
        // QCOMPARE treats a null and an empty QString as equal, so the null case needs a check of
        // its own.
        QCOMPARE(type.isNull(), expected.isNull());
    }

    // A parcel sheet of the sample: own fields of every kind, a joined table
    // with records, one of its fields presented on its own.
    void sheetElementsInDocumentOrder_data()
    {
        QTest::addColumn<bool>("isEdition");
        QTest::addColumn<QStringList>("expected");
        // DATE_INT and TYPE_INT both come from Interventions. DATE_INT is shown inside the joined
        // table, listed under the table's name, while TYPE_INT has a reference with that source
        // and follows as a label of its own.
        QTest::newRow("viewing") << false
                                 << QStringList{"Label:NOM",        "Label:SURFACE",    "Label:DATE_VISITE",
                                                "CheckBox:VISITEE", "Label:ESSENCE",    "Image:PHOTO",
                                                "HTMLLink:FICHE",   "TableJoin:Interventions",       "Label:TYPE_INT"};
        // PHOTO and FICHE carry no editable attribute, so while editing they become labels instead
        // of an image and a link. The joined part is the same in both modes.
        QTest::newRow("editing") << true
                                 << QStringList{"TextInput:NOM",   "TextInput:SURFACE", "DateInput:DATE_VISITE",
                                                "CheckBox:VISITEE", "ComboBox:ESSENCE", "Label:PHOTO",
                                                "Label:FICHE",     "TableJoin:Interventions",        "Label:TYPE_INT"};
    }
    void sheetElementsInDocumentOrder()
    {
        QFETCH(bool, isEdition);
        QFETCH(QStringList, expected);
        // Without the hook the real element classes are built, which the row casts further down
        // depend on.
        FicheInfoDataParserBase::hooks().clear();
        // Interventions is a joined table because of its record ids 31 and 32, since its canadd is
        // false. ESSENCE has a FILTER with two choices and a current value of 1, which makes it a
        // combo box while editing.
        const XmlAnswer answer = answerOf(
            QStringLiteral("<IDENT>P-12</IDENT><CAN_UPDATE>1</CAN_UPDATE>"
                           "<presentation><title>Parcelle</title><ct type=\"tab\"><ct type=\"fieldset\">"
                           "<ref id=\"TYPE_INT\" source=\"Interventions\"/></ct></ct></presentation>"
                           "<JOINPARAMETERS>%1</JOINPARAMETERS>")
                    .arg(itemJoin("Interventions", "false")) +
            ownField("NOM", "type=\"value\" fieldType=\"string\" editable=\"true\" required=\"true\"") +
            ownField("SURFACE", "type=\"value\" fieldType=\"double\" editable=\"true\"") +
            ownField("DATE_VISITE", "type=\"value\" fieldType=\"date\" editable=\"true\"") +
            ownField("VISITEE", "type=\"value\" fieldType=\"boolean\" editable=\"true\"") +
            QStringLiteral("<VALEUR_INFO><NAME>ESSENCE</NAME><TABLEFROM>_orvikinfo_</TABLEFROM><TITRE>Essence</TITRE>"
                           "<COL_VALEUR><VAL type=\"filter\" fieldType=\"string\" editable=\"true\"><CUR_VAL>1</CUR_VAL>"
                           "<FILTER><CHOIX><VALEUR display=\"Chêne\">1</VALEUR><VALEUR display=\"Hêtre\">2</VALEUR>"
                           "</CHOIX></FILTER></VAL></COL_VALEUR></VALEUR_INFO>") +
            ownField("PHOTO", "type=\"value\" fieldType=\"string\"", "<IMAGE>photos/p12.jpg</IMAGE>") +
            ownField("FICHE", "type=\"value\" fieldType=\"string\"", "<LINK>https://exemple.org/p12</LINK>") +
            QStringLiteral("<VALEUR_IDENT><TABLEFROM>Interventions</TABLEFROM><VAL>31</VAL><VAL>32</VAL></VALEUR_IDENT>") +
            joinedField("DATE_INT", "Interventions") + joinedField("TYPE_INT", "Interventions"));
        FicheInfoDataParserBase parser;
        parser.setUseProxy(true);
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &m_owner, isEdition);
        QVERIFY(data);

        QStringList made;
        for (const UIFicheInfoElementPtr& element : data->ficheInfoComps()) {
            made << describeElement(*element);
            QCOMPARE(element->getOwner(), &m_owner);
        }
        QCOMPARE(made, expected);

        auto* first = dynamic_cast<IUIFicheInfoRow*>(data->ficheInfoComps().at(0).get());
        QVERIFY(first);
        QCOMPARE(first->getLabel(), QStringLiteral("NOM"));
        // Index 5 is PHOTO, which is an image row while viewing; in editing the same place holds a
        // label, so the cast would fail.
        if (!isEdition) {
            auto* image = dynamic_cast<UIFicheInfoRowWithImage*>(data->ficheInfoComps().at(5).get());
            QVERIFY(image);
            QVERIFY(image->useProxy());
        }
        QVERIFY(data->ficheInfoLayout());
    }

    // A root without INFO gives a null pointer and an error in the log. The overload that takes
    // its arguments as a list reports the same case through a result without a value.
    void answerWithoutInfoGivesNoSheet()
    {
        FicheInfoDataParserBase parser;
        const XmlAnswer answer = XmlAnswer::parseText(QStringLiteral("<ORVIK><COUCHE><NAME>P</NAME></COUCHE></ORVIK>"));
        QVERIFY(!parser.parseXML(answer.root(), &m_owner, false));
        QVERIFY(logged(FicheInfoDataParserBase::NO_INFO_ERROR, DebugMessage::ERROR));
        QVERIFY(!parser.parseXML(answer.root(), QVariantList{QVariant::fromValue<IFicheInfo*>(&m_owner)}).has_value());
    }

    // The text 1 switches a flag on. The word true and a 1 with a blank before it both read as
    // off, so the comparison neither converts nor trims.
    void headerValuesAndFlags_data()
    {
        QTest::addColumn<QString>("canUpdate");
        QTest::addColumn<QString>("canDelete");
        QTest::addColumn<bool>("expectUpdate");
        QTest::addColumn<bool>("expectDelete");
        QTest::newRow("1 and 0") << "1" << "0" << true << false;
        QTest::newRow("true and 1") << "true" << "1" << false << true;
        QTest::newRow("0 and blank-padded 1") << "0" << " 1" << false << false;
    }
    void headerValuesAndFlags()
    {
        QFETCH(QString, canUpdate);
        QFETCH(QString, canDelete);
        QFETCH(bool, expectUpdate);
        QFETCH(bool, expectDelete);
        const XmlAnswer answer =
            answerOf(QStringLiteral("<IDENT>42</IDENT><CAN_UPDATE>%1</CAN_UPDATE><CAN_DELETE>%2</CAN_DELETE>"
                                    "<presentation><title>Parcelle 42</title></presentation>")
                         .arg(canUpdate, canDelete),
                     QStringLiteral("<PARAMXML><P a=\"1\"/></PARAMXML><LOGO>logo.png</LOGO><COPYRIGHT>(c)</COPYRIGHT>"
                                    "<PORT>8080</PORT>"));
        FicheInfoDataParserBase parser;
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &m_owner, false);
        QVERIFY(data);
        QCOMPARE(data->canUdpate(), expectUpdate);
        QCOMPARE(data->canDelete(), expectDelete);
        QCOMPARE(data->ident(), QStringLiteral("42"));
        QCOMPARE(data->infoName(), QStringLiteral("Parcelles"));
        QCOMPARE(data->infoTitle(), QStringLiteral("Parcelle 42"));
        QCOMPARE(data->logoUrl(), QStringLiteral("logo.png"));
        QCOMPARE(data->copyright(), QStringLiteral("(c)"));
        QCOMPARE(data->port(), QStringLiteral("8080"));
        QCOMPARE(data->paramXML().localName(), QStringLiteral("PARAMXML"));
        // PARAMXML is kept with itself as the root, so P is its direct child.
        QCOMPARE(QString::fromUtf8(data->paramXML().root().child("P").attribute("a").value()), QStringLiteral("1"));
        QVERIFY(data->ficheInfoComps().isEmpty());
    }

    // With neither COUCHE nor presentation in the answer, the sheet is still built and its name
    // and title come out empty. The edition argument is left to its default.
    void sheetWithoutCoucheHasEmptyName()
    {
        const XmlAnswer answer = XmlAnswer::parseText(QStringLiteral("<R><INFO><IDENT>1</IDENT></INFO></R>"));
        FicheInfoDataParserBase parser;
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &m_owner);
        QVERIFY(data);
        QCOMPARE(data->infoName(), QStringLiteral(""));
        // The comparison before this line would accept a null string as well, so it is ruled out
        // separately.
        QVERIFY(!data->infoName().isNull());
        QCOMPARE(data->infoTitle(), QStringLiteral(""));
    }

    // The answer mixes fields of two tables: A, B and C from T, X from U. T gets its single
    // element at the place of A, ahead of U, and the later fields B and C join it instead of
    // making elements of their own.
    void fieldsOfOneJoinedTableMakeOneElementAtTheFirst()
    {
        const XmlAnswer answer = answerOf(
            QStringLiteral("<JOINPARAMETERS>%1%2</JOINPARAMETERS>").arg(itemJoin("T", "false"), itemJoin("U", "false")) +
            joinedField("A", "T") + joinedField("X", "U") + joinedField("B", "T") +
            QStringLiteral("<VALEUR_IDENT><TABLEFROM>T</TABLEFROM><VAL>7</VAL></VALEUR_IDENT>") + joinedField("C", "T"));
        FicheInfoDataParserBase parser;
        parser.setUseProxy(true);
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &m_owner, false);
        QVERIFY(data);
        QCOMPARE(data->ficheInfoComps().size(), 2);
        QCOMPARE(m_tables.size(), 2);
        QCOMPARE(data->ficheInfoComps().at(0), m_tables.at(0));
        QCOMPARE(m_tables.at(0)->type, UIFicheInfoTypes::TABLE_JOIN);
        // The VALEUR_IDENT stands between B and C in the answer but is loaded first, ahead of the
        // fields. X is absent because it belongs to U.
        QCOMPARE(m_tables.at(0)->loaded,
                 QStringList({"VALEUR_IDENT:T", "VALEUR_INFO:A", "VALEUR_INFO:B", "VALEUR_INFO:C"}));
        // JOINPARAMETERS lists both T and U, yet the table receives just the entry for its own
        // name. As canadd is false, no add button is requested.
        QCOMPARE(m_tables.at(0)->joins, QStringList{"Sheet_T"});
        QCOMPARE(m_tables.at(0)->buttons, 0);
        QVERIFY(m_tables.at(0)->proxy);
        // U has no record ids and takes no records, so it stays a simple table.
        QCOMPARE(m_tables.at(1)->type, UIFicheInfoTypes::TABLE_SIMPLE);
        QCOMPARE(m_tables.at(1)->loaded, QStringList{"VALEUR_INFO:X"});
        QVERIFY(logged(FicheInfoDataParserBase::JOIN_PARAMETERS_INFO, DebugMessage::INFO));
    }

    // The answers hold an ITEMJOIN but no field of its table. The flag is compared as written:
    // TRUE in capitals gives no element, just like false.
    void joinedTableWithoutRecords_data()
    {
        QTest::addColumn<QString>("canAdd");
        QTest::addColumn<int>("elements");
        QTest::newRow("may take records") << "true" << 1;
        QTest::newRow("may not take records") << "false" << 0;
        QTest::newRow("flag in capitals") << "TRUE" << 0;
    }
    // When records may be added, the parser writes an empty VALEUR_INFO for the table into the
    // answer itself and then builds a table from it, so the user has something to add to. The test
    // therefore inspects both the parsed data and the changed document.
    void joinedTableWithoutRecords()
    {
        QFETCH(QString, canAdd);
        QFETCH(int, elements);
        const XmlAnswer answer = answerOf(QStringLiteral("<JOINPARAMETERS>%1</JOINPARAMETERS>").arg(itemJoin("T", canAdd)));
        FicheInfoDataParserBase parser;
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &m_owner, false);
        QVERIFY(data);
        QCOMPARE(data->ficheInfoComps().size(), elements);
        // A pugi node is a handle on the document, so it shows the nodes the parser has just
        // added.
        const pugi::xml_node info = answer.root().child("INFO");
        // The answer came without a VALEUR_INFO, so the ones counted here were added by the
        // parser: one for "true", none for "false".
        QCOMPARE(countOf(info, "VALEUR_INFO"), elements);
        if (elements == 0)
            return;
        const pugi::xml_node added = info.child("VALEUR_INFO");
        QCOMPARE(XMLUtils::textContent(added.child("TABLEFROM")), QStringLiteral("T"));
        QCOMPARE(added.child("TABLEFROM").attribute("joinedInfosheet").value(), "Sheet_T");
        QCOMPARE(XMLUtils::textContent(added.child("CAN_ADD")), QStringLiteral("true"));
        QCOMPARE(m_tables.at(0)->type, UIFicheInfoTypes::TABLE_JOIN);
        QCOMPARE(m_tables.at(0)->buttons, 1);

        // The cached copy is parsed again: no second empty field.
        QVERIFY(parser.parseXML(answer.root(), &m_owner, false));
        QCOMPARE(countOf(info, "VALEUR_INFO"), 1);
        // The field is reused on the second pass, but that pass appends another CAN_ADD to it,
        // which makes two. Code that reads the flag has to cope with repeats.
        QCOMPARE(countOf(info.child("VALEUR_INFO"), "CAN_ADD"), 2);
        // Elements are not reused between parses: the second pass asks the hook for a new table,
        // again with one button.
        QCOMPARE(m_tables.size(), 2);
        QCOMPARE(m_tables.at(1)->buttons, 1);
    }

    // The first field has no COL_VALEUR and so no type. It is skipped with a warning and the
    // joined field after it still becomes an element.
    void fieldWithoutTypeIsLeftOut()
    {
        const XmlAnswer answer = answerOf(
            QStringLiteral("<VALEUR_INFO><NAME>F</NAME><TABLEFROM>_orvikinfo_</TABLEFROM></VALEUR_INFO>") +
            joinedField("A", "T"));
        FicheInfoDataParserBase parser;
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &m_owner, true);
        QVERIFY(data);
        QCOMPARE(data->ficheInfoComps().size(), 1);
        // A null type is written out as the word null at the end of the warning.
        QVERIFY(logged(FicheInfoDataParserBase::UNKNOWN_TYPE_WARNING + QStringLiteral("null"), DebugMessage::WARN));
    }

    // A null owner is reported as an error but does not stop the parse: the joined field still
    // gives its element.
    void missingOwnerIsLoggedAndParsingGoesOn()
    {
        const XmlAnswer answer = answerOf(joinedField("A", "T"));
        FicheInfoDataParserBase parser;
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), nullptr, false);
        QVERIFY(logged(FicheInfoDataParserBase::NO_OWNER_ERROR, DebugMessage::ERROR));
        QVERIFY(data);
        QCOMPARE(data->ficheInfoComps().size(), 1);
    }

    // A PLUGIN reference has to read as plugin name, dot, item, so MultimediaBrowser.photos has
    // the right two parts. One part or three parts give an empty path and a logged error.
    void multimediaPathFromThePlugin_data()
    {
        QTest::addColumn<QString>("refs");
        QTest::addColumn<QString>("pluginAnswer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("badPluginLogged");
        QTest::newRow("plugin and item") << "<ref type=\"PLUGIN\" id=\"MultimediaBrowser.photos\"/>" << "MM-7"
                                         << "MM-7" << false;
        QTest::newRow("plugin name alone") << "<ref type=\"PLUGIN\" id=\"MultimediaBrowser\"/>" << "MM-7" << ""
                                           << true;
        QTest::newRow("three parts") << "<ref type=\"PLUGIN\" id=\"MultimediaBrowser.a.b\"/>" << "MM-7" << "" << true;
        // An empty answer from the plugin leaves the path empty without an error, since the
        // reference itself was well formed.
        QTest::newRow("empty answer") << "<ref type=\"PLUGIN\" id=\"MultimediaBrowser.photos\"/>" << "" << "" << false;
        // A reference to a different plugin is passed over in silence, as is one without the
        // PLUGIN type.
        QTest::newRow("another plugin") << "<ref type=\"PLUGIN\" id=\"Stats.x\"/>" << "MM-7" << "" << false;
        QTest::newRow("not a plugin reference") << "<ref id=\"MultimediaBrowser.photos\"/>" << "MM-7" << "" << false;
        // A malformed reference is logged but does not end the search: the one nested in the tab
        // is still found and asked.
        QTest::newRow("bad one then a good one nested")
            << "<ref type=\"PLUGIN\" id=\"MultimediaBrowser\"/><ct type=\"tab\"><ref type=\"PLUGIN\" "
               "id=\"MultimediaBrowser.photos\"/></ct>"
            << "MM-8" << "MM-8" << true;
    }
    void multimediaPathFromThePlugin()
    {
        QFETCH(QString, refs);
        QFETCH(QString, pluginAnswer);
        QFETCH(QString, expected);
        QFETCH(bool, badPluginLogged);

        PluginManagerBase plugins;
        const XmlAnswer config =
            XmlAnswer::parseText(QStringLiteral("<PLUGINS><plugin name=\"MultimediaBrowser\" preload=\"0\"/></PLUGINS>"));
        // The configuration creates the entry for the plugin by name; the double is then set as
        // its instance. The lookup is checked in between because setInstance is called through its
        // result.
        plugins.loadPluginConfig(config.root());
        auto multimedia = std::make_shared<MultimediaPluginDouble>();
        multimedia->id = pluginAnswer;
        QVERIFY(plugins.getPluginByName(PluginManagerBase::MULTIMEDIA_BROWSER));
        plugins.getPluginByName(PluginManagerBase::MULTIMEDIA_BROWSER)->setInstance(multimedia);
        m_manager.plugins = &plugins;

        const XmlAnswer answer = answerOf(QStringLiteral("<presentation>%1</presentation>").arg(refs));
        FicheInfoDataParserBase parser;
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &m_owner, false);
        QVERIFY(data);
        QCOMPARE(data->multimediaPath(), expected);
        // Compared in both directions, so a row with a well-formed reference also proves that no
        // error was logged.
        QCOMPARE(logged(FicheInfoDataParserBase::BAD_PLUGIN_ERROR, DebugMessage::ERROR), badPluginLogged);
        // Where a path is expected, the plugin must have been asked with the owner's own result
        // and the root of the answer, not with INFO.
        if (!expected.isEmpty()) {
            QCOMPARE(multimedia->askedFor, m_owner.result);
            QCOMPARE(multimedia->askedWith, QStringLiteral("ORVIK"));
        }
    }
};

// The macro supplies main() for this test program. The .moc include after it is needed because a
// class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(tst_FicheInfoDataParserBase)
#include "tst_FicheInfoDataParserBase.moc"
