/*
 * Follows a sheet's presentation from XML to widgets: the extended layout builds a tree of
 * containers and references, then initLayout() places the elements they name into a group widget,
 * while the basic layout shows all elements. The helpers turn short texts into elements, and
 * tree() and describe() turn the results back into text, so that a data row holds its input and
 * its expected outcome as strings. The later tests cover placing again into the same group, a full
 * parsed sheet and a screenshot.
 */
#include "infosheet/sheet/FicheInfoDataBase.h"
#include "infosheet/sheet/FicheInfoDataParserBase.h"
#include "infosheet/references/IUIFicheInfoReference.h"
#include "infosheet/rows/JoinTable.h"
#include "infosheet/layout/StrokeLine.h"
#include "infosheet/layout/UIFicheInfoContainerFactory.h"
#include "infosheet/layout/UIFicheInfoContainerFieldset.h"
#include "infosheet/layout/UIFicheInfoContainerTab.h"
#include "infosheet/layout/UIFicheInfoLayoutBasic.h"
#include "infosheet/layout/UIFicheInfoLayoutExtended.h"
#include "infosheet/layout/UIFicheInfoLayoutOptions.h"
#include "infosheet/references/UIFicheInfoReferenceComboLinked.h"
#include "infosheet/references/UIFicheInfoReferenceComment.h"
#include "infosheet/references/UIFicheInfoReferenceFactory.h"
#include "infosheet/references/UIFicheInfoReferenceJoinTable.h"
#include "infosheet/references/UIFicheInfoReferenceMap.h"
#include "infosheet/references/UIFicheInfoReferencePlugin.h"
#include "infosheet/references/UIFicheInfoReferenceSearch.h"
#include "infosheet/references/UIFicheInfoReferenceStat.h"
#include "infosheet/rows/UIFicheInfoRowComboBoxLinked.h"
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"
#include "infosheet/rows/UIFicheInfoTableJoin.h"
#include "infosheet/rows/UIFicheInfoTableSimple.h"

#include "../app/Screenshots.h"
#include "SheetBodyDouble.h"
#include "../mapcore/LogCapture.h"
#include "../protocol/PopUpTestApplication.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A read-only row named `name`.
UIFicheInfoElementPtr row(const QString& name)
{
    // The name goes into the XML unescaped, so it must not contain markup characters. The document
    // is local and ends with this call, while the row lives on.
    auto made = std::make_shared<UIFicheInfoRowWithTwoLabels>();
    pugi::xml_document doc;
    const QByteArray xml = "<VALEUR_INFO><NAME>" + name.toUtf8() + "</NAME><TABLEFROM>_orvikinfo_</TABLEFROM><TITRE>"
                           + name.toUtf8() + " titre</TITRE><COL_VALEUR><VAL>valeur</VAL></COL_VALEUR></VALEUR_INFO>";
    doc.load_string(xml.constData());
    made->setName(name);
    made->loadXML(doc.first_child());
    return made;
}

// A joined table named `name` with one record.
UIFicheInfoElementPtr table(const QString& name)
{
    // The table takes its name from TABLEFROM; DATE is the name of its single column. Unlike
    // row(), which hands over the VALEUR_INFO node itself, this passes a parent node that can hold
    // several columns.
    auto made = std::make_shared<UIFicheInfoTableSimple>();
    pugi::xml_document doc;
    const QByteArray xml = "<r><VALEUR_INFO><NAME>DATE</NAME><TABLEFROM>" + name.toUtf8()
                           + "</TABLEFROM><TITRE>Date</TITRE><COL_VALEUR><VAL>D1</VAL></COL_VALEUR></VALEUR_INFO></r>";
    doc.load_string(xml.constData());
    made->loadXML(doc.first_child());
    return made;
}

// "A,B,T:table" gives rows A and B and the table T, in that order.
QList<UIFicheInfoElementPtr> elements(const QString& names)
{
    QList<UIFicheInfoElementPtr> list;
    // Skipping empty parts makes "" an empty list instead of one nameless row.
    for (const QString& item : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (item.endsWith(QLatin1String(":table")))
            list << table(item.chopped(6));
        else
            list << row(item == QLatin1String("(vide)") ? QString("") : item);
    }
    return list;
}

// An empty presentation selects the basic layout and leaves doc untouched. The caller owns doc and
// declares it before the layout, so it outlives it: pugi nodes are handles into their document.
std::shared_ptr<IUIFicheInfoLayout> layoutFor(const QByteArray& presentation, bool isEdition,
                                              pugi::xml_document& doc)
{
    if (presentation.isEmpty())
        return std::make_shared<UIFicheInfoLayoutBasic>();
    doc.load_string(presentation.constData());
    auto layout = std::make_shared<UIFicheInfoLayoutExtended>();
    // The layout is itself the root container, so it is passed as the parent that receives the
    // first level.
    layout->buildLayout(doc.child("presentation"), layout.get(), isEdition);
    return layout;
}

// What the group shows, in order: "rows[A b g B]" (b and g: the black and
// the grey separator), "spacer[15]", "tables[T]".
QString describe(QWidget* group, const QList<UIFicheInfoElementPtr>& list)
{
    // Maps each element's widget to its name. A row is known by its second cell, other elements by
    // their display object.
    QHash<const QWidget*, QString> names;
    for (const UIFicheInfoElementPtr& element : list) {
        const QString name = element->getName().isEmpty() ? QStringLiteral("(vide)") : element->getName();
        if (auto* r = dynamic_cast<IUIFicheInfoRow*>(element.get()))
            names.insert(r->getGridItem2(), name);
        else
            names.insert(element->getDisplayObject(), name);
    }
    const auto nameIn = [&](QWidget* holder) {
        // An element's widget may sit inside a wrapper, so a holder matches when it is the widget
        // or one of its ancestors. Null keys, from rows without a cell, are passed over, and "?"
        // marks a widget that belongs to none of the listed elements.
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (it.key() && (it.key() == holder || holder->isAncestorOf(it.key())))
                return it.value();
        }
        return QStringLiteral("?");
    };
    QStringList parts;
    QLayout* layout = group->layout();
    // A group without a layout gives an empty text, and layout items without a widget, such as
    // stretches, are left out.
    for (int i = 0; layout && i < layout->count(); ++i) {
        QWidget* part = layout->itemAt(i)->widget();
        if (!part)
            continue;
        QStringList inside;
        QLayout* partLayout = part->layout();
        for (int j = 0; partLayout && j < partLayout->count(); ++j) {
            QWidget* child = partLayout->itemAt(j)->widget();
            // Separators are told apart by colour alone: anything that is not GRID_BLACK reads as
            // "g".
            if (auto* line = qobject_cast<StrokeLine*>(child))
                inside << (line->stroke().color() == UIFicheInfoLayoutBase::GRID_BLACK ? "b" : "g");
            else if (child)
                inside << nameIn(child);
        }
        // The spacer has its height written between the brackets, so a height of 15 reads
        // bottomSpacer[15].
        if (part->objectName() == UIFicheInfoLayoutBase::BOTTOM_SPACER)
            inside << QString::number(part->height());
        parts << part->objectName() + "[" + inside.join(' ') + "]";
    }
    return parts.join(' ');
}

QString kindOf(const UIFicheInfoReferencePtr& reference)
{
    // The first matching cast decides, and a cast also accepts subclasses; a kind derived from
    // another one would have to be tested before its base. "plain" is what remains.
    const IUIFicheInfoReference* r = reference.get();
    if (dynamic_cast<const UIFicheInfoReferenceComboLinked*>(r))
        return "linked";
    if (dynamic_cast<const UIFicheInfoReferenceMap*>(r))
        return "map";
    if (dynamic_cast<const UIFicheInfoReferenceSearch*>(r))
        return "search";
    if (dynamic_cast<const UIFicheInfoReferenceStat*>(r))
        return "stat";
    if (dynamic_cast<const UIFicheInfoReferenceJoinTable*>(r))
        return "jointable";
    if (dynamic_cast<const UIFicheInfoReferencePlugin*>(r))
        return "plugin";
    if (dynamic_cast<const UIFicheInfoReferenceComment*>(r))
        return "comment";
    return "plain";
}

// "tab:T1(fieldset:F1(NOM) plain:X)" for a container, kinds shown for references.
QString tree(const IUIFicheInfoContainer& container)
{
    // Containers are written before references, whatever their mix in the XML. The function calls
    // itself once per level, so it suits small trees only.
    QStringList items;
    for (const UIFicheInfoContainerPtr& child : container.containers()) {
        const QString kind = dynamic_cast<UIFicheInfoContainerTab*>(child.get())        ? "tab"
                             : dynamic_cast<UIFicheInfoContainerFieldset*>(child.get()) ? "fieldset"
                                                                                        : "?";
        items << kind + ":" + child->id() + "(" + tree(*child) + ")";
    }
    for (const UIFicheInfoReferencePtr& reference : container.references())
        items << kindOf(reference) + ":" + reference->id();
    return items.join(' ');
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// test of the same name.
class tst_UIFicheInfoLayout : public QObject {
    Q_OBJECT
private slots:
    void presentationTree_data();
    void presentationTree();
    void presentationNestedAMillionDeep();
    void placement_data();
    void placement();
    void linkedSettingsLastAppliedWins_data();
    void linkedSettingsLastAppliedWins();
    void placingAgainHandsTheCellsBack();
    void parsedSheetShowsWhatItsPresentationNames();
    void screenshotOfRowsAndJoinedTables();
};

void tst_UIFicheInfoLayout::presentationTree_data()
{
    QTest::addColumn<QByteArray>("presentation");
    QTest::addColumn<bool>("isEdition");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");

    // R stands before the tabs in the XML but comes last in the text, as does A after F1: document
    // order holds among containers and among references, not between the two.
    QTest::newRow("tabs, fieldsets, references in document order")
        << QByteArray("<presentation><title>Fiche</title><ref id=\"R\"/><ct type=\"tab\" id=\"T1\" label=\"Un\">"
                      "<ref id=\"A\"/><ct type=\"fieldset\" id=\"F1\"><ref id=\"B\" type=\"MAP\"/></ct></ct>"
                      "<ct type=\"tab\" id=\"T2\"/></presentation>")
        << false << "tab:T1(fieldset:F1(map:B) plain:A) tab:T2() plain:R" << QString();
    // Built for edition because LINKED_COMBO gives a linked reference only there. An empty type
    // counts as plain, like a missing one.
    QTest::newRow("every reference kind")
        << QByteArray("<presentation><ref id=\"a\" type=\"\"/><ref id=\"b\" type=\"MAP\"/><ref id=\"c\" type=\"SEARCH\"/>"
                      "<ref id=\"d\" type=\"STAT\"/><ref id=\"e\" type=\"JOINTABLE\"/><ref id=\"f\" type=\"PLUGIN\"/>"
                      "<ref id=\"g\" type=\"COMMENT\"/><ref id=\"h\" type=\"LINKED_COMBO\"/></presentation>")
        << true << "plain:a map:b search:c stat:d jointable:e plugin:f comment:g linked:h" << QString();
    QTest::newRow("linked reference of a sheet shown for reading is plain")
        << QByteArray("<presentation><ref id=\"h\" type=\"LINKED_COMBO\" searchName=\"S\"/></presentation>") << false
        << "plain:h" << QString();
    // "Tab" with a capital is not a known kind. The fieldset and reference A inside it go with it,
    // while the sibling F stays.
    QTest::newRow("container kind other than tab or fieldset leaves out all inside")
        << QByteArray("<presentation><ct type=\"Tab\" id=\"T\"><ct type=\"fieldset\"><ref id=\"A\"/></ct></ct>"
                      "<ct type=\"fieldset\" id=\"F\"><ref id=\"B\"/></ct></presentation>")
        << false << "fieldset:F(plain:B)" << UIFicheInfoContainerFactory::UNKNOWN_TYPE_LOG + "Tab";
    // Both the unlisted kind and the lower-case "map" are dropped; C, without a type, remains. The
    // log is checked for the first of the two.
    QTest::newRow("reference kind outside the table")
        << QByteArray("<presentation><ref id=\"A\" type=\"JOINTABLE_CHECK\"/><ref id=\"B\" type=\"map\"/>"
                      "<ref id=\"C\"/></presentation>")
        << false << "plain:C" << UIFicheInfoReferenceFactory::UNKNOWN_TYPE_LOG + "JOINTABLE_CHECK";
    // The reference is kept with an empty id, hence nothing after "map:".
    QTest::newRow("reference without id") << QByteArray("<presentation><ref type=\"MAP\"/></presentation>") << false
                                          << "map:" << QString();
}

void tst_UIFicheInfoLayout::presentationTree()
{
    QFETCH(QByteArray, presentation);
    QFETCH(bool, isEdition);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    // Must exist before the layout is built, since the warnings are logged during the build.
    LogCapture log;
    pugi::xml_document doc;
    const std::shared_ptr<IUIFicheInfoLayout> layout = layoutFor(presentation, isEdition, doc);
    QCOMPARE(tree(*layout), expected);
    // Rows with an empty warning leave the log unchecked.
    if (!warning.isEmpty())
        QVERIFY2(log.has("WARN", warning), qPrintable(log.lines.join('\n')));
}

// A presentation nested as deep as an answer can be is built and freed
// without a call chain as deep as the tree.
void tst_UIFicheInfoLayout::presentationNestedAMillionDeep()
{
    // Each level takes 27 characters to open and 5 to close, so the text comes to about 32 MB.
    const int depth = 1000000;
    const QByteArray presentation = "<presentation>" + QByteArray("<ct type=\"fieldset\" id=\"F\">").repeated(depth)
                                    + "<ref id=\"A\"/>" + QByteArray("</ct>").repeated(depth) + "</presentation>";
    pugi::xml_document doc;
    std::shared_ptr<IUIFicheInfoLayout> layout = layoutFor(presentation, false, doc);
    int levels = 0;
    // Walks down in a loop, one level per turn, because tree() would itself need a call per level.
    QList<UIFicheInfoContainerPtr> level = layout->containers();
    UIFicheInfoContainerPtr deepest;
    while (!level.isEmpty()) {
        // Each level has exactly one container, so counting the turns gives the depth.
        QCOMPARE(level.size(), 1);
        deepest = level.first();
        level = deepest->containers();
        ++levels;
    }
    QCOMPARE(levels, depth);
    QCOMPARE(deepest->references().size(), 1);
    QCOMPARE(deepest->references().first()->id(), QStringLiteral("A"));
    // The test's own handles go first, so that layout.reset() is what frees the chain. A
    // destructor that called itself for each nested container would exhaust the stack here.
    level.clear();
    deepest.reset();
    layout.reset();
}

void tst_UIFicheInfoLayout::placement_data()
{
    QTest::addColumn<QByteArray>("presentation");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("spacer");
    QTest::addColumn<QString>("expected");

    // Each row is followed by a black and a grey separator, except the last element of the list. A
    // spacer height of 0 adds no spacer.
    QTest::newRow("plain: the last row has no separators") << QByteArray() << "A,B" << 0 << "rowsColumn[A b g B]";
    // T is the last element, so B is not and keeps its separators; tables get none themselves.
    QTest::newRow("plain: a table last leaves the rows their separators")
        << QByteArray() << "A,B,T:table" << 0 << "rowsColumn[A b g B b g] tablesGroup[T]";
    QTest::newRow("plain: blank space and no tables group without table")
        << QByteArray() << "A,B" << 15 << "rowsColumn[A b g B] bottomSpacer[15]";
    // T comes first in the list but is placed below the spacer. A is last in the list, so it has
    // no separators.
    QTest::newRow("plain: tables below the rows whatever their place")
        << QByteArray() << "T:table,A" << 15 << "rowsColumn[A] bottomSpacer[15] tablesGroup[T]";
    // A is named by the layout itself and B and T by a top-level tab. Neither level decides what
    // is shown: that takes a reference in a container of the second level, such as a fieldset in a
    // tab. The rows column is made even when it stays empty.
    QTest::newRow("references of the first level show nothing")
        << QByteArray("<presentation><ref id=\"A\"/><ct type=\"tab\" id=\"T1\"><ref id=\"B\"/><ref id=\"T\"/></ct>"
                      "</presentation>")
        << "A,B,T:table" << 0 << "rowsColumn[]";
    // NOM is not the last element of the list, so it keeps its separators although ADRESSE after
    // it is skipped.
    QTest::newRow("a skipped last element leaves separators on the shown one")
        << QByteArray("<presentation><ct type=\"tab\" id=\"T1\"><ct type=\"fieldset\" id=\"F1\"><ref id=\"NOM\"/>"
                      "</ct></ct></presentation>")
        << "NOM,ADRESSE" << 0 << "rowsColumn[NOM b g]";
    // The presentation names B before A and names B twice; the list alone sets the order, and each
    // element is placed once.
    QTest::newRow("list order, shown once when named twice")
        << QByteArray("<presentation><ct type=\"tab\"><ct type=\"fieldset\"><ref id=\"B\"/></ct>"
                      "<ct type=\"fieldset\"><ref id=\"B\"/><ref id=\"A\"/><ref id=\"T\"/></ct></ct></presentation>")
        << "A,B,T:table" << 0 << "rowsColumn[A b g B b g] tablesGroup[T]";
    // The last element goes without separators only when none was skipped before it.
    QTest::newRow("deeper references do not count")
        << QByteArray("<presentation><ct type=\"tab\"><ct type=\"fieldset\"><ct type=\"fieldset\"><ref id=\"A\"/>"
                      "</ct><ref id=\"B\"/></ct></ct></presentation>")
        << "A,B" << 0 << "rowsColumn[B b g]";
    // A sits at the right depth, but its tab was dropped for the kind "Tab", so it is skipped like
    // an element nobody names.
    QTest::newRow("a container of unknown kind hides what it names")
        << QByteArray("<presentation><ct type=\"Tab\"><ct type=\"fieldset\"><ref id=\"A\"/></ct></ct>"
                      "<ct type=\"tab\"><ct type=\"fieldset\"><ref id=\"B\"/></ct></ct></presentation>")
        << "A,B" << 0 << "rowsColumn[B b g]";
    // The reference to A is dropped for its kind, while a COMMENT reference places its row just as
    // a plain one does.
    QTest::newRow("a reference of unknown kind shows nothing")
        << QByteArray("<presentation><ct type=\"tab\"><ct type=\"fieldset\"><ref id=\"A\" type=\"JOINGRID\"/>"
                      "<ref id=\"B\" type=\"COMMENT\"/></ct></ct></presentation>")
        << "A,B" << 0 << "rowsColumn[B b g]";
    // A missing id reads as an empty text and matches the element whose name is empty.
    QTest::newRow("a reference without id names the element without name")
        << QByteArray("<presentation><ct type=\"tab\"><ct type=\"fieldset\"><ref/></ct></ct></presentation>")
        << "A,(vide)" << 0 << "rowsColumn[(vide) b g]";
    // Without elements, the column and the spacer are still made.
    QTest::newRow("empty list") << QByteArray() << "" << 15 << "rowsColumn[] bottomSpacer[15]";
}

void tst_UIFicheInfoLayout::placement()
{
    QFETCH(QByteArray, presentation);
    QFETCH(QString, list);
    QFETCH(int, spacer);
    QFETCH(QString, expected);

    pugi::xml_document doc;
    const std::shared_ptr<IUIFicheInfoLayout> layout = layoutFor(presentation, false, doc);
    const QList<UIFicheInfoElementPtr> items = elements(list);
    QWidget group;
    // The group needs a layout of its own, from which describe() reads the parts; the group owns
    // it.
    new QVBoxLayout(&group);
    UIFicheInfoLayoutOptions options;
    // Set in every row, so the expected texts do not depend on the default height.
    options.bottomSpacerHeight = spacer;
    layout->initLayout(items, &group, options);
    QCOMPARE(describe(&group, items), expected);
}

void tst_UIFicheInfoLayout::linkedSettingsLastAppliedWins_data()
{
    // searchName holds just the ending shared by the four settings: "T1" stands for S_T1, F_T1,
    // D_T1 and N_T1. A null string means that no settings may be copied.
    QTest::addColumn<QByteArray>("presentation");
    QTest::addColumn<bool>("isEdition");
    QTest::addColumn<QString>("searchName");

    const QByteArray twoLevels = "<presentation><ct type=\"tab\" id=\"T1\"><ref id=\"COMMUNE\" type=\"LINKED_COMBO\" "
                                 "searchName=\"S_T1\" filterName=\"F_T1\" filterDepends=\"D_T1\" nextLinked=\"N_T1\"/>"
                                 "<ct type=\"fieldset\" id=\"F1\"><ref id=\"COMMUNE\" type=\"LINKED_COMBO\" "
                                 "searchName=\"S_F1\" filterName=\"F_F1\" filterDepends=\"D_F1\" nextLinked=\"N_F1\"/>"
                                 "</ct></ct></presentation>";
    // Both the tab and its fieldset name COMMUNE. The fieldset's settings are applied first and
    // the tab's own after them, so the T1 values remain.
    QTest::newRow("the top-level container's own reference wins") << twoLevels << true << "T1";
    // Containers are applied in document order, so the second tab's settings replace those of the
    // first.
    QTest::newRow("a later container wins")
        << QByteArray("<presentation><ct type=\"tab\"><ct type=\"fieldset\"><ref id=\"COMMUNE\" type=\"LINKED_COMBO\" "
                      "searchName=\"S_A\" filterName=\"F_A\" filterDepends=\"D_A\" nextLinked=\"N_A\"/></ct></ct>"
                      "<ct type=\"tab\"><ct type=\"fieldset\"><ref id=\"COMMUNE\" type=\"LINKED_COMBO\" "
                      "searchName=\"S_B\" filterName=\"F_B\" filterDepends=\"D_B\" nextLinked=\"N_B\"/></ct></ct>"
                      "</presentation>")
        << true << "B";
    // Outside edition a LINKED_COMBO reference becomes a plain one, which carries no settings.
    QTest::newRow("a sheet shown for reading copies nothing") << twoLevels << false << QString();
    // The settings stand on a reference directly under the presentation. The one in the fieldset
    // has no type, so COMMUNE is placed but receives nothing.
    QTest::newRow("references of the layout itself are not applied")
        << QByteArray("<presentation><ref id=\"COMMUNE\" type=\"LINKED_COMBO\" searchName=\"S_R\"/><ct type=\"tab\">"
                      "<ct type=\"fieldset\"><ref id=\"COMMUNE\"/></ct></ct></presentation>")
        << true << QString();
}

void tst_UIFicheInfoLayout::linkedSettingsLastAppliedWins()
{
    QFETCH(QByteArray, presentation);
    QFETCH(bool, isEdition);
    QFETCH(QString, searchName);

    pugi::xml_document doc;
    const std::shared_ptr<IUIFicheInfoLayout> layout = layoutFor(presentation, isEdition, doc);
    // Made after the layout was built, so the settings can reach it only during initLayout(), by
    // way of its name.
    auto linked = std::make_shared<UIFicheInfoRowComboBoxLinked>();
    linked->setName(QStringLiteral("COMMUNE"));
    // AUTRE is named by no reference and is passed over; the linked row does not stand first.
    const QList<UIFicheInfoElementPtr> items{row(QStringLiteral("AUTRE")), linked};
    QWidget group;
    layout->initLayout(items, &group, UIFicheInfoLayoutOptions());

    // Tests for null, not for empty, as the data rows mark the case with QString().
    if (searchName.isNull()) {
        QVERIFY(linked->searchName.isEmpty());
        QVERIFY(linked->nextLinked.isEmpty());
        return;
    }
    QCOMPARE(linked->searchName, "S_" + searchName);
    QCOMPARE(linked->filterName, "F_" + searchName);
    QCOMPARE(linked->filterDepends, "D_" + searchName);
    QCOMPARE(linked->nextLinked, "N_" + searchName);
}

void tst_UIFicheInfoLayout::placingAgainHandsTheCellsBack()
{
    const QList<UIFicheInfoElementPtr> first = elements(QStringLiteral("A,B,T:table"));
    // Held by pointer so that the test can delete the group while the elements still live.
    auto group = std::make_unique<QWidget>();
    group->resize(480, 600);
    // A child is visible only when its parents are, so the group has to be shown for the later
    // isVisible() check to mean anything.
    group->show();
    UIFicheInfoLayoutBasic layout;
    UIFicheInfoLayoutOptions options;
    options.bottomSpacerHeight = 0;
    layout.initLayout(first, group.get(), options);
    // Placing the same elements twice must look like placing them once, with no cell, separator or
    // table left over from the first call.
    layout.initLayout(first, group.get(), options);
    QCOMPARE(describe(group.get(), first), QStringLiteral("rowsColumn[A b g B b g] tablesGroup[T]"));
    // Qt shows widgets added to the layout of a visible parent through a queued call, so events
    // must run before visibility is checked.
    QCoreApplication::processEvents();
    auto* cell = dynamic_cast<IUIFicheInfoRow*>(first[0].get())->getGridItem2();
    QVERIFY(cell);
    QVERIFY(cell->isVisible());

    // A new sheet in the same group: the previous one's widgets leave it and
    // stay with their elements.
    const QList<UIFicheInfoElementPtr> second = elements(QStringLiteral("C"));
    // The layout takes the old widgets out of the group instead of deleting them with the old rows
    // column, since the elements of the first sheet still refer to them.
    layout.initLayout(second, group.get(), options);
    QCOMPARE(describe(group.get(), second), QStringLiteral("rowsColumn[C]"));
    QVERIFY(!group->isAncestorOf(cell));
    QVERIFY(!group->isAncestorOf(first[2]->getDisplayObject()));
    // The element still has the same cell and has not made a new one.
    QVERIFY(dynamic_cast<IUIFicheInfoRow*>(first[0].get())->getGridItem2() == cell);

    // The group may go before the elements it shows, and the other way round.
    group.reset();
    // Runs pending deleteLater() calls at once, so that nothing is left half deleted when the
    // elements are checked and destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // C's cell was inside the group and went with it; the element must then report null and not a
    // dangling pointer. The cells of the first sheet had left the group before.
    QVERIFY(!dynamic_cast<IUIFicheInfoRow*>(second[0].get())->getGridItem2());
}

void tst_UIFicheInfoLayout::parsedSheetShowsWhatItsPresentationNames()
{
    // NOM and INTERV are named in the fieldset, ADRESSE directly in the tab. All three have data,
    // so the sheet shows whether the depth of a reference is respected after real parsing.
    const XmlAnswer answer = XmlAnswer::parseText(QStringLiteral(
        "<ORVIK><COUCHE><NAME>Ecoles</NAME></COUCHE><INFO><IDENT>12</IDENT>"
        "<presentation><title>Ecole</title><ct type=\"tab\" id=\"T1\"><ref id=\"ADRESSE\"/>"
        "<ct type=\"fieldset\" id=\"F1\"><ref id=\"NOM\"/><ref id=\"INTERV\" type=\"JOINTABLE\"/></ct></ct>"
        "</presentation>"
        "<VALEUR_INFO><NAME>NOM</NAME><TABLEFROM>_orvikinfo_</TABLEFROM><TITRE>Nom</TITRE>"
        "<COL_VALEUR><VAL fieldType=\"string\">Jules Ferry</VAL></COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_INFO><NAME>ADRESSE</NAME><TABLEFROM>_orvikinfo_</TABLEFROM><TITRE>Adresse</TITRE>"
        "<COL_VALEUR><VAL fieldType=\"string\">1 rue de l'Eglise</VAL></COL_VALEUR></VALEUR_INFO>"
        "<VALEUR_IDENT><TABLEFROM joinedInfosheet=\"Intervention\">INTERV</TABLEFROM><VAL>31</VAL></VALEUR_IDENT>"
        "<VALEUR_INFO><NAME>DATE</NAME><TABLEFROM joinedInfosheet=\"Intervention\">INTERV</TABLEFROM>"
        "<TITRE>Date</TITRE><TABLEALIAS>Interventions</TABLEALIAS><COL_VALEUR><VAL>D1</VAL></COL_VALEUR>"
        "</VALEUR_INFO></INFO></ORVIK>"));
    SheetBodyDouble owner;
    FicheInfoDataParserBase parser;
    // Last argument: the sheet is parsed for reading, not for edition.
    const FicheInfoDataBasePtr data = parser.parseXML(answer.root(), &owner, false);
    QVERIFY(data);
    QVERIFY(dynamic_cast<UIFicheInfoLayoutExtended*>(data->ficheInfoLayout().get()));
    const QList<UIFicheInfoElementPtr> items = data->ficheInfoComps();
    // Elements are made for all the data, including ADRESSE, which the presentation will not show.
    QCOMPARE(items.size(), 3);

    QWidget group;
    data->ficheInfoLayout()->initLayout(items, &group, UIFicheInfoLayoutOptions());
    // ADRESSE is skipped and INTERV is last, so NOM keeps its separators. The 15 is the default
    // spacer height, as the options are left as they are.
    QCOMPARE(describe(&group, items), QStringLiteral("rowsColumn[NOM b g] bottomSpacer[15] tablesGroup[INTERV]"));
    auto* interventions = dynamic_cast<UIFicheInfoTableJoin*>(items[2].get());
    QVERIFY(interventions);
    // One ident, 31, makes one record and so one block. Its heading is the table alias and not the
    // name INTERV.
    QCOMPARE(interventions->blocks().size(), 1);
    QCOMPARE(interventions->blocks()[0]->ident()->text(), QStringLiteral("Interventions"));
    // value(0) gives null instead of failing when there is no icon.
    QVERIFY(interventions->infoIcons().value(0));
    // The owner handed to the parser must reach the elements it makes.
    QCOMPARE(interventions->getOwner(), &owner);
}

void tst_UIFicheInfoLayout::screenshotOfRowsAndJoinedTables()
{
    PopUpTestApplication app(QSize(480, 800));
    auto* sheet = new QWidget(&app.window);
    sheet->setGeometry(app.window.rect());
    // A child widget does not paint its palette's Window colour unless it is told to fill its
    // background; without this the dark colour set below would not appear.
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, QColor(0x33, 0x36, 0x3A));
    palette.setColor(QPalette::WindowText, Qt::white);
    sheet->setPalette(palette);
    auto* box = new QVBoxLayout(sheet);
    auto* content = new QWidget(sheet);
    box->addWidget(content);
    // The stretch takes the spare height, so the content stays at the top at its own height.
    box->addStretch(1);

    auto interventions = std::make_shared<UIFicheInfoTableJoin>();
    pugi::xml_document doc;
    // Two records, whose values are matched by position: ident 31 goes with the first date and the
    // first report, 32 with the second. One report looks like a web address and the other contains
    // escaped markup, so the picture shows both forms.
    doc.load_string("<r><VALEUR_IDENT><TABLEFROM joinedInfosheet=\"Intervention\">INTERV</TABLEFROM><VAL>31</VAL>"
                    "<VAL>32</VAL></VALEUR_IDENT><VALEUR_INFO><NAME>DATE</NAME><TABLEFROM>INTERV</TABLEFROM>"
                    "<TITRE>Date</TITRE><COL_VALEUR><VAL>12/03/2026</VAL><VAL>02/09/2026</VAL></COL_VALEUR>"
                    "</VALEUR_INFO><VALEUR_INFO><NAME>SITE</NAME><TABLEFROM>INTERV</TABLEFROM><TITRE>Compte rendu</TITRE>"
                    "<TABLEALIAS>Interventions</TABLEALIAS><COL_VALEUR><VAL>www.demo.fr/cr/31</VAL>"
                    "<VAL>&lt;b&gt;Toiture&lt;/b&gt; reprise</VAL></COL_VALEUR></VALEUR_INFO></r>");
    interventions->loadXML(doc.first_child());
    pugi::xml_document joins;
    joins.load_string("<ITEMJOIN tablefrom=\"INTERV\" joininfosheet=\"Intervention\" canadd=\"true\"/>");
    // Given after the data and before addButton(), so that the table knows its ITEMJOIN, with
    // canadd set, when the button is added. The joins document stays alive to the end of the test
    // because the list holds handles into it.
    interventions->setJoinInfo({joins.first_child()});
    interventions->addButton();

    const QList<UIFicheInfoElementPtr> items{row(QStringLiteral("NOM")), row(QStringLiteral("ADRESSE")), interventions};
    UIFicheInfoLayoutBasic layout;
    layout.initLayout(items, content, UIFicheInfoLayoutOptions());
    // A child created after its parent was shown stays hidden until it is shown itself.
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(&app.window));
    // Exposure means that the window is on screen; the pause leaves time for layout and painting
    // to settle before the picture is taken.
    QTest::qWait(50);
    // Passes as long as a screenshot was written; its content is not compared with anything.
    QVERIFY(!writeScreenshot(sheet, QStringLiteral("sheet_rows_and_joined_tables")).isEmpty());
}

QTEST_MAIN(tst_UIFicheInfoLayout)
#include "tst_UIFicheInfoLayout.moc"
