/*
 * Tests the choice rows of an information sheet, from the XML that fills them to the value they
 * give back for saving. Plain rows are checked on their entries, current item, button label, pick
 * list and validator. Linked rows are checked on the chain a pick starts: the next row asks the
 * server for its list, takes an item from it and hands over to the row it names in turn. One
 * window and one fake server are shared by the tests; the window is rebuilt and the request log
 * emptied around each of them, so request counts can be compared exactly. Entries are compared as
 * short texts, which keeps a data and label pair apart from a plain text.
 */
#include "RowTestSupport.h"

#include "FakeLinkedLists.h"
#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/sheet/FicheInfoDataParserBase.h"
#include "infosheet/validation/InputValidator.h"
#include "infosheet/rows/UIFicheInfoRowComboBoxLinked.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/ChoiceList.h"
#include "protocol/ui/PickAnchorPopUp.h"
#include "protocol/net/RequestManager.h"

namespace {
// A choice field of a sheet; `valeurs` are the VALEUR elements written out.
QString sheetChoice(const QString& current, const QString& valeurs, const QString& defaultValue = QString(),
                    bool editable = true, bool required = false)
{
    // The current value and the VALEUR elements go in unescaped, so they must already be valid
    // XML. Giving the three attribute values to one arg() call fills them in a single pass, so a
    // percent sign in the default value would not be expanded again.
    return valeurInfo("<NAME>TYPE</NAME><TITRE>Type</TITRE>",
                      QStringLiteral(" type=\"list\" editable=\"%1\" required=\"%2\" defaultValue=\"%3\"")
                          .arg(editable ? "true" : "false", required ? "true" : "false", defaultValue),
                      "<CUR_VAL>" + current + "</CUR_VAL><FILTER><CHOIX>" + valeurs + "</CHOIX></FILTER>");
}

// An entry written "data=label", a plain text as itself.
QStringList written(const QVariantList& items)
{
    QStringList out;
    for (const QVariant& item : items) {
        // The two forms must stay distinguishable: an entry whose data and label are both A is
        // written "A=A", while a plain text A is written "A". The reload tests rely on this
        // difference.
        if (ChoiceEntry::isEntry(item)) {
            const ChoiceEntry entry = item.value<ChoiceEntry>();
            out.append(entry.data + "=" + entry.label);
        } else {
            out.append(item.toString());
        }
    }
    return out;
}

QString writtenItem(const QVariant& item)
{
    // Without the validity check a missing item would be written as an empty text, just like an
    // item holding an empty string.
    return item.isValid() ? written({item}).first() : QStringLiteral("<none>");
}
} // namespace

class TestUIFicheInfoRowComboBox : public QObject {
    Q_OBJECT

private:
    // Set up before each test and torn down after it, unlike the server, which starts listening
    // once for the whole run.
    RowWindow m_window;
    FakeServer m_server;
    // A guarded pointer: it turns null by itself when the sheet is deleted, which one test does
    // while a request is still pending.
    QPointer<FicheInfo> m_sheet;

    std::shared_ptr<UIFicheInfoRowComboBoxLinked> linkedRow(const QString& name, const QString& filterName,
                                                            const QString& depends, const QString& next,
                                                            const QString& search = FakeLinkedLists::LINKED_SEARCH)
    {
        // The row starts with the entries DEMO and VOISINE but no item, since current and default
        // value are both empty. Picking index 0 therefore gives DEMO and index 1 gives VOISINE.
        // The link fields are set by hand after loading, as this XML does not carry them.
        auto row = std::make_shared<UIFicheInfoRowComboBoxLinked>();
        row->setName(name);
        FieldXml node(sheetChoice("", "<VALEUR label=\"Démo-Ville\">DEMO</VALEUR><VALEUR label=\"Voisine\">VOISINE"
                                      "</VALEUR>"));
        row->loadXML(node.node());
        row->searchName = search;
        row->filterName = filterName;
        row->filterDepends = depends;
        row->nextLinked = next;
        return row;
    }

    // What a pick on the open list of the row does.
    static void pick(UIFicheInfoRowComboBox& row, int index)
    {
        // The row must be editable and already shown in a window, as the list is opened by a real
        // click. The second click goes to the viewport because visualItemRect() gives viewport
        // coordinates. A failing QVERIFY leaves only this helper, so the calling test goes on
        // after it.
        QTest::mouseClick(row.button(), Qt::LeftButton);
        QVERIFY(row.pickList());
        ChoiceList* list = row.pickList()->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    }

    // Holds what was asked since init() emptied the log, so its size tells how many rows of a
    // chain have asked for their list.
    QList<FakeRequest> filterRequests() const { return m_server.commands("GetFilterContent"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        // Installed once and kept for the whole run; init() clears only the logged requests and
        // the faults.
        FakeCommandAnswers::install(m_server);
    }
    void init()
    {
        m_window.setUp();
        openTestSession(m_server);
        // Clearing comes after the session is opened, so that nothing sent by the opening is
        // counted. Faults go too, otherwise one left unused by a test that stopped early would hit
        // the next test.
        m_server.clearRequests();
        m_server.clearFaults();
    }
    void cleanup() { m_window.tearDown(); }

    // The rows on one sheet, which becomes their owner.
    void showSheet(const QList<std::shared_ptr<UIFicheInfoRowComboBoxLinked>>& rows)
    {
        // This slot takes a parameter, so QtTest does not run it as a test. The owner is set last
        // because the sheet exists only once the window has been given the elements.
        QList<UIFicheInfoElementPtr> elements;
        for (const auto& row : rows)
            elements.append(row);
        m_sheet = m_window.showSheet(elements);
        for (const auto& row : rows)
            row->setOwner(m_sheet.data());
    }

    void currentValueIsMatchedAmongTheEntries_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("shown");
        // Blanks around an entry do not prevent a match: value "A" finds entry " A ". The item
        // then takes the text of the entry, blanks included, and that is also what gets posted.
        QTest::newRow("blanks around the entry")
            << sheetChoice("A", "<VALEUR> A </VALEUR>") << QStringList{" A = A "} << " A = A " << " A ";
        // Blanks of the value itself do count. " A" does not match "A", so it is treated as
        // unknown and put in front of the list as an entry of its own.
        QTest::newRow("leading blank of the value")
            << sheetChoice(" A", "<VALEUR>A</VALEUR>") << QStringList{" A= A", "A=A"} << " A= A" << " A";
        // An empty entry is kept when it has a label, and an empty current value matches it.
        // Compare with the unlabelled empty entry below, which is dropped.
        QTest::newRow("empty value with label")
            << sheetChoice("", "<VALEUR label=\"Aucun\"></VALEUR><VALEUR>B</VALEUR>") << QStringList{"=Aucun", "B=B"}
            << "=Aucun" << "Aucun";
        // An unknown value is not lost: it is added as the first entry, with itself as label, so a
        // save without any pick posts it unchanged.
        QTest::newRow("value found nowhere")
            << sheetChoice("Z", "<VALEUR label=\"Alpha\">A</VALEUR>") << QStringList{"Z=Z", "A=Alpha"} << "Z=Z" << "Z";
        QTest::newRow("labelled match")
            << sheetChoice("A", "<VALEUR label=\"Alpha\">A</VALEUR>") << QStringList{"A=Alpha"} << "A=Alpha" << "Alpha";
        // The display attribute names the entry in the list but is not a label for the match: the
        // list holds "A=Affiché" while the item becomes "A=A".
        QTest::newRow("match shown by its value, not its display")
            << sheetChoice("A", "<VALEUR display=\"Affiché\">A</VALEUR>") << QStringList{"A=Affiché"} << "A=A" << "A";
        // Both entries would match "A", the second one by ignoring its blanks. The labelled first
        // one stops the search, so the item is "Un" and not "Deux".
        QTest::newRow("first labelled match ends the matching")
            << sheetChoice("A", "<VALEUR label=\"Un\">A</VALEUR><VALEUR label=\"Deux\"> A </VALEUR>")
            << QStringList{"A=Un", " A =Deux"} << "A=Un" << "Un";
        // The opposite case: the first match has no label, so the search goes on and the later
        // labelled entry replaces it.
        QTest::newRow("match without label lets a later one match")
            << sheetChoice("A", "<VALEUR>A</VALEUR><VALEUR label=\"Alpha\">A</VALEUR>") << QStringList{"A=A", "A=Alpha"}
            << "A=Alpha" << "Alpha";
        QTest::newRow("empty entry without label is dropped")
            << sheetChoice("B", "<VALEUR></VALEUR><VALEUR>B</VALEUR>") << QStringList{"B=B"} << "B=B" << "B";
        QTest::newRow("default value when no current value")
            << sheetChoice("", "<VALEUR label=\"Bêta\">B</VALEUR>", "B") << QStringList{"B=Bêta"} << "B=Bêta" << "Bêta";
        // With neither a current value nor a default, and no empty entry to match, the row has no
        // item at all. The button is then blank and an empty text is posted.
        QTest::newRow("empty default: no item")
            << sheetChoice("", "<VALEUR label=\"Bêta\">B</VALEUR>") << QStringList{"B=Bêta"} << "<none>" << "";
        // Another XML shape, where the list sits in a CHAMP_COUCHE element. The default "P"
        // selects the entry, and display again serves the list only, so the button shows "P"
        // rather than "Primaire".
        QTest::newRow("geocoding list")
            << "<CHAMP_COUCHE Intitule=\"Type\" Titre=\"TYPE\" defaultValue=\"P\"><LIST><FILTER><CHOIX>"
               "<VALEUR display=\"Primaire\">P</VALEUR><VALEUR display=\"Maternelle\">M</VALEUR></CHOIX></FILTER>"
               "</LIST></CHAMP_COUCHE>"
            << QStringList{"P=Primaire", "M=Maternelle"} << "P=P" << "P";
    }
    void currentValueIsMatchedAmongTheEntries()
    {
        QFETCH(QString, xml);
        QFETCH(QStringList, entries);
        QFETCH(QString, current);
        QFETCH(QString, shown);
        FieldXml node(xml);
        UIFicheInfoRowComboBox row;
        row.loadXML(node.node());
        QCOMPARE(written(row.entries()), entries);
        QCOMPARE(writtenItem(row.currentItem()), current);
        QCOMPARE(row.button()->label(), shown);
        QCOMPARE(row.button()->data(), row.currentItem());
        // What a save posts: a text unchanged, a pair's value, "" without item.
        const QVariant value = row.getValues().first();
        // The part before the first equals sign is the data: " A = A " gives " A " and "=Aucun"
        // gives an empty text. The rows above must therefore not use data containing that sign.
        QCOMPARE(ChoiceEntry::postedValue(value), current == "<none>" ? QString("") : current.section('=', 0, 0));
        QVERIFY(row.getIsEditable());
    }

    void pickChangesTheItemAndIsPreselectedNextTime()
    {
        FieldXml node(sheetChoice("A", "<VALEUR label=\"Alpha\">A</VALEUR><VALEUR label=\"Bêta\">B</VALEUR>"));
        UIFicheInfoRowComboBox row;
        row.loadXML(node.node());
        m_window.place(row);

        QTest::mouseClick(row.button(), Qt::LeftButton);
        QVERIFY(row.pickList());
        QCOMPARE(row.pickList()->label(), QStringLiteral("Sélection"));
        QCOMPARE(written(row.pickList()->list()->items()), (QStringList{"A=Alpha", "B=Bêta"}));
        QCOMPARE(row.pickList()->list()->item(1)->text(), QStringLiteral("Bêta"));
        // Right after loading the item is only equal to an entry: nothing is preselected.
        QCOMPARE(row.pickList()->list()->selectedIndex(), -1);
        // Closing the list without a pick must leave the item as it was. The wait is needed
        // because the pop-up goes away through the event loop, not necessarily within close().
        row.pickList()->close();
        QTRY_VERIFY(!row.pickList());
        QCOMPARE(writtenItem(row.currentItem()), QStringLiteral("A=Alpha"));

        pick(row, 1);
        QTRY_VERIFY(!row.pickList());
        QCOMPARE(row.button()->label(), QStringLiteral("Bêta"));
        QCOMPARE(writtenItem(row.getValues().first()), QStringLiteral("B=Bêta"));

        QTest::mouseClick(row.button(), Qt::LeftButton);
        QVERIFY(row.pickList());
        // Unlike after loading, the picked item is found again in the list, at the index that was
        // clicked.
        QCOMPARE(row.pickList()->list()->selectedIndex(), 1);
        row.pickList()->close();
    }

    void readOnlyChoiceOpensNothing()
    {
        FieldXml node(sheetChoice("A", "<VALEUR label=\"Alpha\">A</VALEUR>", QString(), false));
        UIFicheInfoRowComboBox row;
        row.loadXML(node.node());
        m_window.place(row);
        QVERIFY(!row.getIsEditable());
        QVERIFY(!row.button()->isEnabled());
        QCOMPARE(row.button()->label(), QStringLiteral("Alpha"));
        // Two ways in are tried. The click is stopped by the disabled button, but the direct call
        // does not pass through the button, so openPickList() has to refuse by itself.
        QTest::mouseClick(row.button(), Qt::LeftButton);
        row.openPickList();
        QVERIFY(!row.pickList());
    }

    void setValuesMakesTheTextCurrent()
    {
        FieldXml node(sheetChoice("A", "<VALEUR label=\"Alpha\">A</VALEUR>"));
        UIFicheInfoRowComboBox row;
        row.loadXML(node.node());
        // "libre" is not among the entries. It is accepted all the same and comes back as a plain
        // text, not as a data and label pair.
        row.setValues({"libre"});
        QCOMPARE(row.getValues(), QVariantList{"libre"});
        QCOMPARE(row.button()->label(), QStringLiteral("libre"));
    }

    void requiredChoiceFailsOnEmptyValue_data()
    {
        QTest::addColumn<QString>("valeurs");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("pickIndex"); // -1: no pick
        QTest::addColumn<bool>("valid");
        const QString list = "<VALEUR label=\"Aucun\"></VALEUR><VALEUR label=\"Alpha\">A</VALEUR>";
        QTest::newRow("labelled empty value, required") << list << "" << true << -1 << false;
        QTest::newRow("labelled empty value, optional") << list << "" << false << -1 << true;
        // Having no item at all counts as empty too, just like an item whose data is empty.
        QTest::newRow("no item, required") << "<VALEUR label=\"Alpha\">A</VALEUR>" << "" << true << -1 << false;
        QTest::newRow("value, required") << list << "A" << true << -1 << true;
        // Starts from the valid value A and picks the entry "Aucun" at index 0. Its label is not
        // empty, but the validation goes by the data, so the field fails.
        QTest::newRow("empty entry picked, required") << list << "A" << true << 0 << false;
    }
    void requiredChoiceFailsOnEmptyValue()
    {
        QFETCH(QString, valeurs);
        QFETCH(QString, current);
        QFETCH(bool, required);
        QFETCH(int, pickIndex);
        QFETCH(bool, valid);
        FieldXml node(sheetChoice(current, valeurs, QString(), true, required));
        UIFicheInfoRowComboBox row;
        row.loadXML(node.node());
        m_window.place(row);
        if (pickIndex >= 0) {
            pick(row, pickIndex);
            QTRY_VERIFY(!row.pickList());
        }
        // One validator is expected for optional rows as well; for them it is the result that
        // differs, not the number of validators.
        QCOMPARE(row.getValidators().size(), 1);
        const InputValidator::Result result = row.getValidators().first()->validate();
        QCOMPARE(result.valid, valid);
        if (!valid)
            QCOMPARE(result.message, QStringLiteral("Ce champ est obligatoire"));
    }

    void pickReloadsTheChainWithTheFiltersInSheetOrder()
    {
        // Two kinds of names are used here: nextLinked holds the name of a row, such as SECTION_F,
        // while filterDepends holds filter names. Keeping them different makes a mix-up of the two
        // show.
        auto commune = linkedRow("COMMUNE_F", FakeLinkedLists::COMMUNE, QString(), "SECTION_F");
        auto section = linkedRow("SECTION_F", FakeLinkedLists::SECTION, FakeLinkedLists::COMMUNE, "LIEUDIT_F");
        // The names in the other order than the rows: the sheet order counts.
        auto lieu = linkedRow("LIEUDIT_F", FakeLinkedLists::LIEUDIT, "SECTION;COMMUNE", QString());
        showSheet({commune, section, lieu});

        pick(*commune, 0);
        // Two requests for three rows: the picked row does not reload itself. The second can leave
        // only after the first is answered, since it carries the section chosen from that answer.
        QTRY_COMPARE(filterRequests().size(), 2);
        QTRY_COMPARE(written(lieu->entries()), (QStringList{"DEMO-AB-1=Le Bourg", "DEMO-AB-2"}));

        const FakeRequest sectionRequest = filterRequests().at(0);
        QCOMPARE(FakeCommandAnswers::actionItems(sectionRequest).value("FILTERNAME"), FakeLinkedLists::SECTION);
        QCOMPARE(FakeCommandAnswers::actionItems(sectionRequest).value("NAME"), FakeLinkedLists::LINKED_SEARCH);
        QCOMPARE(FakeCommandAnswers::actionItems(sectionRequest).value("TYPE"), QStringLiteral("1"));
        QCOMPARE(sectionRequest.value("COMMUNE"), QStringLiteral("DEMO"));
        QCOMPARE(sectionRequest.value("XSL"), QStringLiteral("null"));
        // A request carries the filters the row depends on, and its own filter is not one of them.
        QVERIFY(!sectionRequest.hasKey("SECTION"));

        const FakeRequest lieuRequest = filterRequests().at(1);
        QStringList keys;
        for (const FakeRequest::Pair& pair : lieuRequest.pairs)
            keys.append(pair.first);
        // indexOf() gives -1 for a missing key, which would pass the order check below, so
        // presence is checked first.
        QVERIFY(keys.indexOf("COMMUNE") >= 0);
        QVERIFY(keys.indexOf("COMMUNE") < keys.indexOf("SECTION"));
        QCOMPARE(lieuRequest.value("SECTION"), QStringLiteral("AB"));

        // Each reload takes the first entry of its new list.
        QCOMPARE(writtenItem(section->currentItem()), QStringLiteral("AB=Section AB"));
        QCOMPARE(writtenItem(lieu->currentItem()), QStringLiteral("DEMO-AB-1=Le Bourg"));
        QCOMPARE(written(section->entries()), (QStringList{"AB=Section AB", "AC=Section AC"}));
    }

    void linkedListsOfAParsedSheetReloadFromTheServer()
    {
        const auto list = [](const QString& name, const QString& current, const QString& valeurs) {
            return valeurInfo("<NAME>" + name + "</NAME><TABLEFROM>_orvikinfo_</TABLEFROM><TITRE>" + name + "</TITRE>",
                              " type=\"filter\" fieldType=\"string\" editable=\"true\"",
                              "<CUR_VAL>" + current + "</CUR_VAL><FILTER><CHOIX>" + valeurs + "</CHOIX></FILTER>");
        };
        // The first argument fills both id and filterName, so in this sheet one word serves for
        // nextLinked and filterDepends alike.
        const QString ref = QStringLiteral("<ref id=\"%1\" type=\"LINKED_COMBO\" searchName=\"%2\" filterName=\"%1\" "
                                           "filterDepends=\"%3\" nextLinked=\"%4\"/>");
        const QString search = FakeLinkedLists::LINKED_SEARCH;
        // The starting values VOISINE and ZA differ from the DEMO and AB expected in the last
        // request, so that request shows both that the pick counted and that the section list was
        // replaced.
        const XmlAnswer answer = XmlAnswer::parseText(
            "<ORVIK><COUCHE><NAME>Parcelles</NAME></COUCHE><INFO><IDENT>7</IDENT><presentation><ct type=\"tab\">"
            "<ct type=\"fieldset\">" + ref.arg("COMMUNE", search, "", "SECTION") + ref.arg("SECTION", search, "COMMUNE", "LIEUDIT")
            + ref.arg("LIEUDIT", search, "SECTION;COMMUNE", "") + "</ct></ct></presentation>"
            + list("COMMUNE", "VOISINE", "<VALEUR label=\"Démo-Ville\">DEMO</VALEUR><VALEUR label=\"Voisine\">VOISINE</VALEUR>")
            + list("SECTION", "ZA", "<VALEUR label=\"Section ZA\">ZA</VALEUR>")
            + list("LIEUDIT", "", "") + "</INFO></ORVIK>");
        auto* sheet = new FicheInfo();
        m_window.add(sheet);
        sheet->setIsEdition(true);
        FicheInfoDataParserBase parser;
        const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), sheet, true);
        QVERIFY(data);
        sheet->setDataToLoad(data);
        sheet->show();
        QCOMPARE(data->ficheInfoComps().size(), 3);
        auto* commune = dynamic_cast<UIFicheInfoRowComboBoxLinked*>(data->ficheInfoComps().at(0).get());
        auto* lieu = dynamic_cast<UIFicheInfoRowComboBoxLinked*>(data->ficheInfoComps().at(2).get());
        // A null cast would mean that the LINKED_COMBO reference did not produce a linked row.
        QVERIFY(commune && lieu);
        QCOMPARE(lieu->filterDepends, QStringLiteral("SECTION;COMMUNE"));
        // The pick is a real mouse click, so it has to wait until the button is visible.
        QTRY_VERIFY(commune->button()->isVisible());

        pick(*commune, 0);
        QTRY_COMPARE(written(lieu->entries()), (QStringList{"DEMO-AB-1=Le Bourg", "DEMO-AB-2"}));
        QCOMPARE(filterRequests().size(), 2);
        QCOMPARE(filterRequests().at(1).value("COMMUNE"), QStringLiteral("DEMO"));
        QCOMPARE(filterRequests().at(1).value("SECTION"), QStringLiteral("AB"));
    }

    void reloadAnswerIsReadIntoTheList_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("current");
        // A reload reads entries differently from loading: one without label becomes the plain
        // text "x" instead of the pair "x=x", and display is ignored, so "Y" appears nowhere. The
        // empty VALEUR is dropped, and the first remaining entry becomes the item.
        QTest::newRow("plain texts") << "<FILTER><CHOIX><VALEUR>x</VALEUR><VALEUR display=\"Y\">y</VALEUR><VALEUR/>"
                                        "</CHOIX></FILTER>"
                                     << QStringList{"x", "y"} << "x";
        // With a label the empty value is kept, and being first it becomes the item.
        QTest::newRow("labelled empty value") << "<FILTER><CHOIX><VALEUR label=\"Aucun\"/><VALEUR>x</VALEUR></CHOIX>"
                                                 "</FILTER>"
                                              << QStringList{"=Aucun", "x"} << "=Aucun";
        // The first CHOIX in document order is used, however deep it lies; the second one is not
        // merged in.
        QTest::newRow("first CHOIX anywhere") << "<A><B><CHOIX><VALEUR>un</VALEUR></CHOIX></B><CHOIX><VALEUR>deux"
                                                 "</VALEUR></CHOIX></A>"
                                              << QStringList{"un"} << "un";
        // The list is emptied, yet the item stays, so the value held before the answer is still
        // posted.
        QTest::newRow("no CHOIX keeps the item") << "<FILTER/>" << QStringList{} << "DEMO=Démo-Ville";
    }
    void reloadAnswerIsReadIntoTheList()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, entries);
        QFETCH(QString, current);
        auto row = linkedRow("SECTION_F", FakeLinkedLists::SECTION, QString(), QString());
        FieldXml node(sheetChoice("DEMO", "<VALEUR label=\"Démo-Ville\">DEMO</VALEUR>"));
        // Loading a second time gives the row the item DEMO, which linkedRow() leaves unset.
        // Without it the case that keeps the item would have nothing to keep.
        row->loadXML(node.node());
        // The answer is handed over directly, so neither a sheet nor a server request is involved.
        row->onReloadList(XmlAnswer::parseText(answer));
        QCOMPARE(written(row->entries()), entries);
        QCOMPARE(writtenItem(row->currentItem()), current);
        QCOMPARE(row->button()->label(), ChoiceEntry::shownText(row->currentItem()));
        QCOMPARE(ChoiceEntry::postedValue(row->getValues().first()), current.section('=', 0, 0));
    }

    void refusedReloadLeavesTheRowAndStopsTheChain()
    {
        auto commune = linkedRow("COMMUNE_F", FakeLinkedLists::COMMUNE, QString(), "SECTION_F");
        auto section = linkedRow("SECTION_F", FakeLinkedLists::SECTION, FakeLinkedLists::COMMUNE, "LIEUDIT_F");
        auto lieu = linkedRow("LIEUDIT_F", FakeLinkedLists::LIEUDIT, "COMMUNE;SECTION", QString());
        showSheet({commune, section, lieu});
        // Only one request is made to fail. If the chain went on after the refusal, the request
        // for the last row would be answered normally and show up in the count.
        m_server.failCommand("GetFilterContent", FakeFault::error(12), 1);
        pick(*commune, 1);
        QTRY_COMPARE(filterRequests().size(), 1);
        QTRY_COMPARE(RequestManager::getInstance()->requestsLeft(), 0);
        QCoreApplication::processEvents();
        // The first wait ends as soon as one request is seen. Counting again once nothing is
        // pending and the events are processed catches a request sent on afterwards.
        QCOMPARE(filterRequests().size(), 1);
        QCOMPARE(written(section->entries()), (QStringList{"DEMO=Démo-Ville", "VOISINE=Voisine"}));
        QCOMPARE(writtenItem(section->currentItem()), QStringLiteral("<none>"));
    }

    void rowWithoutSearchNeitherAsksNorPassesOn()
    {
        auto commune = linkedRow("COMMUNE_F", FakeLinkedLists::COMMUNE, QString(), "SECTION_F");
        // The empty last argument is the search name. This row can then not ask for a list, and as
        // passing on follows a reload, the row after it is not reached either.
        auto section = linkedRow("SECTION_F", FakeLinkedLists::SECTION, FakeLinkedLists::COMMUNE, "LIEUDIT_F", QString());
        auto lieu = linkedRow("LIEUDIT_F", FakeLinkedLists::LIEUDIT, "COMMUNE", QString());
        showSheet({commune, section, lieu});
        pick(*commune, 0);
        QTRY_VERIFY(!commune->pickList());
        QCoreApplication::processEvents();
        QCOMPARE(filterRequests().size(), 0);
    }

    void linkedCycleStopsAtTheFirstRevisit_data()
    {
        QTest::addColumn<QStringList>("nextOfEach"); // next linked name of rows R0, R1, R2
        QTest::addColumn<int>("requests");
        // R0 is picked and asks nothing, R1 asks once, then names R0, which the chain has already
        // visited: one request.
        QTest::newRow("two rows naming each other") << QStringList{"R1", "R0", ""} << 1;
        QTest::newRow("a row naming itself") << QStringList{"R0", "", ""} << 0;
        // R1 and R2 each ask once, then R2 names R1 again and the chain stops at two. The picked
        // row is not part of this loop, so remembering only the starting row would not be enough.
        QTest::newRow("loop below the first row") << QStringList{"R1", "R2", "R1"} << 2;
        QTest::newRow("no loop") << QStringList{"R1", "R2", ""} << 2;
    }
    void linkedCycleStopsAtTheFirstRevisit()
    {
        QFETCH(QStringList, nextOfEach);
        QFETCH(int, requests);
        QList<std::shared_ptr<UIFicheInfoRowComboBoxLinked>> linked;
        for (int i = 0; i < 3; ++i)
            linked.append(linkedRow("R" + QString::number(i), FakeLinkedLists::SECTION, FakeLinkedLists::COMMUNE,
                                    nextOfEach.at(i)));
        showSheet(linked);
        pick(*linked.first(), 0);
        QTRY_VERIFY(!linked.first()->pickList());
        QTRY_COMPARE(filterRequests().size(), requests);
        QTRY_COMPARE(RequestManager::getInstance()->requestsLeft(), 0);
        // The expected count can be reached while a further request is still to come; the pause
        // gives an endless chain time to show itself.
        QTest::qWait(50);
        QCOMPARE(filterRequests().size(), requests);
    }

    void reloadAnswerAfterItsSheetIsGoneLeavesTheSheetAlone()
    {
        auto commune = linkedRow("COMMUNE_F", FakeLinkedLists::COMMUNE, QString(), "SECTION_F");
        // This row names the first one as next, so a second request would be sent if the chain
        // went on after the sheet is gone.
        auto section = linkedRow("SECTION_F", FakeLinkedLists::SECTION, FakeLinkedLists::COMMUNE, "COMMUNE_F");
        showSheet({commune, section});
        // Holding the data here keeps it alive after the sheet is deleted.
        const FicheInfoDataPtr data = m_sheet->dataToLoad();
        section->reloadList();
        // No events are processed between the reload and this deletion, so the answer can only
        // arrive once the sheet is gone.
        delete m_sheet.data();
        QVERIFY(!section->getOwner());
        // The row began with two entries, so an empty list shows that it still read its answer.
        // The single request counted below shows that it passed nothing on.
        QTRY_COMPARE(written(section->entries()), QStringList{});
        QTRY_COMPARE(RequestManager::getInstance()->requestsLeft(), 0);
        QCOMPARE(filterRequests().size(), 1);
    }

    void reloadAnswerForARowGoneIsDropped()
    {
        auto commune = linkedRow("COMMUNE_F", FakeLinkedLists::COMMUNE, QString(), "SECTION_F");
        auto section = linkedRow("SECTION_F", FakeLinkedLists::SECTION, FakeLinkedLists::COMMUNE, QString());
        showSheet({commune, section});
        section->reloadList();
        // The data of the sheet and the local variable both hold the row, so both must let go of
        // it while the request is pending. The test then expects the answer to be consumed with no
        // row to receive it.
        m_sheet->dataToLoad()->setFicheInfoComps({commune});
        section.reset();
        QTRY_COMPARE(filterRequests().size(), 1);
        QTRY_COMPARE(RequestManager::getInstance()->requestsLeft(), 0);
    }
};

// The test class is declared in a source file, so its moc output has to be included after it for
// the slots to be found and the program to link.
QTEST_MAIN(TestUIFicheInfoRowComboBox)
#include "tst_UIFicheInfoRowComboBox.moc"
