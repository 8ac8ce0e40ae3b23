/*
 * Feeds XML search answers through the parser into result models and checks what comes out, from
 * single hand-written items to mutated, truncated and huge answers. Small tests go through
 * fromItem, which parses one ITEM and hands back its model; the fuzz tests go through
 * readSearchAnswer, which returns a SearchRead that checkSearchRead then judges. The last tests
 * drive the models directly, without XML. DebugLogger and TraceLogger are static state shared by
 * the tests, so the log is reset before counting and the trace sink is replaced around the bulky
 * runs.
 */
#include "AnswerFuzz.h"

#include "protocol/model/ApplicationModel.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/model/SearchResultModel.h"
#include "protocol/model/SearchResults.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/util/XMLUtils.h"
#include "protocol/net/XmlAnswer.h"

#include <QtTest>

#include <cmath>

// Qt Test calls each private slot as a test. A slot ending in _data fills the table for the slot
// of the same name, which then runs once per row, so the two names must be kept in step.
class TestSearchResultModel : public QObject {
    Q_OBJECT
private slots:
    void fillFromItem_data();
    void fillFromItem();
    void fillFromItemKeepsWhitespaceAndReportsMissingParts();
    void deeplyNestedValuesAreReadWithoutOverflow();
    void mutatedSearchAnswersNeverCrash();
    void searchAnswerTruncatedAtEveryByte();
    void searchAnswersOfExtremeSize_data();
    void searchAnswersOfExtremeSize();
    void coordinates_data();
    void coordinates();
    void searchNameAndSheetName_data();
    void searchNameAndSheetName();
    void cloneDropsDistanceAndEmptyInfoName();
    void toStringJoinsEightItems();
    void notifiesOnlyRealChanges();
    void newApplicationModel();
};

// The parsed document dies on return, so whatever the tests read from the model afterwards must
// have been copied out of the XML.
static SearchResultModelPtr fromItem(const QByteArray& xml, bool* complete = nullptr)
{
    const XmlAnswer doc = XmlAnswer::parse(xml);
    auto model = std::make_shared<SearchResultModel>();
    const bool ok = model->fillFromXML(doc.root());
    if (complete)
        *complete = ok;
    return model;
}

void TestSearchResultModel::fillFromItem_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("display1");
    QTest::addColumn<QString>("display2");

    // Left without its closing tag: each row appends its own VAL1 and VAL2 and then closes the
    // ITEM, so the rows differ in nothing else.
    const QByteArray head = "<ITEM><CHAMPGEO>12</CHAMPGEO><CHAMP1>Nom</CHAMP1><CHAMP2>Rue</CHAMP2>"
                            "<CENTER><CENTERX>1.5</CENTERX><CENTERY>2</CENTERY></CENTER>";
    QTest::newRow("display texts") << head + "<VAL1 display=\"École A\">A</VAL1><VAL2 display=\"Rue B\">B</VAL2></ITEM>"
                                   << "A" << "B" << "École A" << "Rue B";
    QTest::newRow("empty display of VAL1 falls back to the value")
        << head + "<VAL1 display=\"\">A</VAL1><VAL2>B</VAL2></ITEM>" << "A" << "B" << "A" << "";
    QTest::newRow("VAL2 without display gives an empty display2, not the value")
        << head + "<VAL1>A</VAL1><VAL2>B</VAL2></ITEM>" << "A" << "B" << "A" << "";
    QTest::newRow("no VAL2") << head + "<VAL1>A</VAL1></ITEM>" << "A" << "" << "A" << "";
}

void TestSearchResultModel::fillFromItem()
{
    QFETCH(QByteArray, item);
    bool complete = false;
    const SearchResultModelPtr model = fromItem(item, &complete);
    QVERIFY(complete);
    QCOMPARE(model->champGeo(), QStringLiteral("12"));
    QCOMPARE(model->labelField1(), QStringLiteral("Nom"));
    QCOMPARE(model->labelField2(), QStringLiteral("Rue"));
    QTEST(model->name(), "name");
    QTEST(model->value(), "value");
    QTEST(model->display1(), "display1");
    QTEST(model->display2(), "display2");
    // QCOMPARE takes a null and an empty QString as equal, so the rule that a missing display2 is
    // empty but not null needs its own check.
    QVERIFY(!model->display2().isNull());
    QCOMPARE(model->centerX(), 1.5);
    QCOMPARE(model->centerY(), 2.0);
    // The reader of search answers sets these afterwards.
    QVERIFY(model->nameRech().isNull());
    QVERIFY(model->infoName().isNull());
}

void TestSearchResultModel::fillFromItemKeepsWhitespaceAndReportsMissingParts()
{
    // The text of VAL1 is gathered across child elements: " A ", "b" and " " give " A b ". The
    // blank CHAMP1 shows that text made only of spaces survives parsing, and the missing CENTERY
    // reads as 0.
    const SearchResultModelPtr spaced =
        fromItem("<ITEM><VAL1> A <b>b</b> </VAL1><CHAMP1>  </CHAMP1><CENTER><CENTERX>1</CENTERX></CENTER></ITEM>");
    QCOMPARE(spaced->name(), QStringLiteral(" A b "));
    QCOMPARE(spaced->labelField1(), QStringLiteral("  "));
    QCOMPARE(spaced->centerY(), 0.0);

    // Starts as true so that the check below proves the result was really written. VAL1 and CENTER
    // are both absent, yet the CHAMPGEO that is present must still be filled in.
    bool complete = true;
    const SearchResultModelPtr bare = fromItem("<ITEM><CHAMPGEO>7</CHAMPGEO></ITEM>", &complete);
    QVERIFY(!complete);
    QCOMPARE(bare->champGeo(), QStringLiteral("7"));
    QCOMPARE(bare->name(), QString(""));
    QCOMPARE(bare->centerX(), 0.0);
}

// Builds the text by repetition, not recursion, so depth costs no stack here: nested(2, "A") gives
// <b><b>A</b></b>.
static QByteArray nested(int depth, const QByteArray& text)
{
    return QByteArray("<b>").repeated(depth) + text + QByteArray("</b>").repeated(depth);
}

void TestSearchResultModel::deeplyNestedValuesAreReadWithoutOverflow()
{
    const int depth = XmlMutator::EXTREME_DEPTH;
    bool complete = false;
    // VAL1 joins x, the deeply wrapped A, y, nothing from the empty c, and z, hence xAyz. CHAMPGEO
    // mixes a CDATA section with a deep chain holding no text, which must add nothing to the 7.
    const SearchResultModelPtr model =
        fromItem("<ITEM><VAL1>x" + nested(depth, "A") + "y<c/>z</VAL1><CENTER><CENTERX>" + nested(depth, "1.5")
                     + "</CENTERX></CENTER><CHAMPGEO><![CDATA[7]]>" + nested(depth, "") + "</CHAMPGEO></ITEM>",
                 &complete);
    QVERIFY(complete);
    QCOMPARE(model->name(), QStringLiteral("xAyz"));
    QCOMPARE(model->centerX(), 1.5);
    QCOMPARE(model->champGeo(), QStringLiteral("7"));
}

namespace {

// Seed for the mutation and truncation tests. Its two items cover different syntax: entities,
// blanks around a coordinate and an exponent in the first, CDATA, a missing display and an empty
// CENTERY in the second. Changing the items or their CHAMPGEO also changes the 2 and the 12@13
// expected of the whole answer.
const QByteArray SEARCH_ANSWER =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RESULTAT><RECHERCHE NAME=\"Ecoles\" INFONAME=\"Fiche\"/>"
    "<ITEM><CHAMPGEO>12</CHAMPGEO><CHAMP1>Nom</CHAMP1><CHAMP2>Rue</CHAMP2>"
    "<VAL1 display=\"&#201;cole A\">A &amp; B</VAL1><VAL2 display=\"Rue B\">B</VAL2>"
    "<CENTER><CENTERX> 650000.5 </CENTERX><CENTERY>6.86e6</CENTERY></CENTER></ITEM>"
    "<ITEM><CHAMPGEO><![CDATA[13]]></CHAMPGEO><VAL1>C</VAL1><CENTER><CENTERX>1</CENTERX><CENTERY/></CENTER></ITEM>"
    "</RESULTAT>";

struct SearchRead {
    QString parseError;     // set when the answer is not XML
    int items = 0;
    int incomplete = 0;     // items without VAL1 or CENTER
    // Warnings found in the log, which must equal the count of incomplete items.
    int incompleteLogged = 0;
    QString alphaJs;
};

// Reads a search answer as the results screen does: every ITEM into a model,
// all appended to one result list refreshed once.
SearchRead readSearchAnswer(const QByteArray& answer)
{
    // The log is shared, so warnings left by an earlier read would be added to this one's count.
    DebugLogger::reset();
    DebugLogger::setCacheLimit(XmlMutator::EXTREME_ATTRIBUTES); // every warning of a large answer counted
    SearchRead read;
    const XmlAnswer document = XmlAnswer::parse(answer, &read.parseError);
    if (document.isNull())
        return read;
    SearchResults results(QStringLiteral("Ecoles"));
    // Finds ITEM elements at any depth, so an ITEM inside another ITEM counts as a result of its
    // own.
    for (const pugi::xml_node& item : XMLUtils::descendants(document.root(), "ITEM")) {
        auto model = std::make_shared<SearchResultModel>();
        // An incomplete item is counted but still added to the list, as a complete one is.
        if (!model->fillFromXML(item))
            ++read.incomplete;
        results.addSearchResultWithoutRefresh(model);
        ++read.items;
    }
    results.refreshContent();
    read.alphaJs = results.alphaJs();
    // Matches on the start of the warning text, so rewording that warning where it is logged makes
    // the two counts differ.
    for (const DebugMessage& m : DebugLogger::cacheLog())
        if (m.type() == DebugMessage::WARN && m.message().startsWith("Résultat incomplet"))
            ++read.incompleteLogged;
    DebugLogger::reset();
    return read;
}

// A broken answer reports its error, an incomplete item its warning.
QString checkSearchRead(const SearchRead& read, const QByteArray& answer)
{
    // Shows at most the first 200 bytes, with control and non-ASCII bytes escaped so that a
    // failure message stays readable: a byte 0xFF appears as %FF.
    const QString shown = QString::fromUtf8(answer.left(200).toPercentEncoding(" <>/=\"!?:;#[]{}"));
    // The null test must come before the empty one: isEmpty is also true for a null string, so the
    // other order would report every well-formed answer without items as a fault.
    if (read.items == 0 && read.parseError.isNull())
        return QString(); // read, no result
    if (read.items == 0 && read.parseError.isEmpty())
        return "broken answer without its error: " + shown;
    if (read.incomplete != read.incompleteLogged)
        return "incomplete item not reported: " + shown;
    return QString();
}

} // namespace

void TestSearchResultModel::mutatedSearchAnswersNeverCrash()
{
    TraceLogger::setSink([](const QString&) {});
    XmlMutator mutator(SEARCH_ANSWER);
    int broken = 0;
    int withResults = 0;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray answer = mutator.next();
        const SearchRead read = readSearchAnswer(answer);
        const QString fault = checkSearchRead(read, answer);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        broken += read.parseError.isEmpty() ? 0 : 1;
        withResults += read.items > 0 ? 1 : 0;
    }
    TraceLogger::setSink({});
    // Both counters must move, otherwise the loop could pass with mutations that all broke the XML
    // or all left it without any effect on parsing.
    QVERIFY(broken > 0);
    QVERIFY(withResults > 0);
}

void TestSearchResultModel::searchAnswerTruncatedAtEveryByte()
{
    TraceLogger::setSink([](const QString&) {});
    // Stops one byte short of the full answer. Length 0 is included, so an empty answer must give
    // an error too, and at the longest cut the root's closing tag still lacks its final bracket.
    for (int length = 0; length < SEARCH_ANSWER.size(); ++length) {
        const QByteArray answer = SEARCH_ANSWER.left(length);
        const SearchRead read = readSearchAnswer(answer);
        // Cut short, the answer never parses: the error says so.
        QVERIFY2(!read.parseError.isEmpty(), qPrintable(QString::fromUtf8(answer)));
        QCOMPARE(read.items, 0);
    }
    const SearchRead whole = readSearchAnswer(SEARCH_ANSWER);
    TraceLogger::setSink({});
    QCOMPARE(whole.items, 2);
    QCOMPARE(whole.alphaJs, QString("12@13"));
}

void TestSearchResultModel::searchAnswersOfExtremeSize_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("alphaJs");
    const QByteArray item = "<ITEM><CHAMPGEO>7</CHAMPGEO><VAL1>A</VAL1><CENTER><CENTERX>1</CENTERX></CENTER></ITEM>";
    QTest::newRow("item nested deep") << "<RESULTAT>" + XmlMutator::nested(XmlMutator::EXTREME_DEPTH, item) + "</RESULTAT>" << 1 << "7";
    // None of these items has VAL1 or CENTER, so all 100000 are incomplete and each needs its own
    // warning in the log; this is why readSearchAnswer raises the cache limit. The null alphaJs
    // means that the row expects nothing of that text.
    QTest::newRow("items inside items") << "<RESULTAT>" + XmlMutator::nested(100000, "<CHAMPGEO>9</CHAMPGEO>", "ITEM")
                                               + "</RESULTAT>"
                                        << 100000 << QString();
    QTest::newRow("a million attributes on a value")
        << "<RESULTAT><ITEM><CHAMPGEO>7</CHAMPGEO>"
               + XmlMutator::manyAttributes("VAL1", XmlMutator::EXTREME_ATTRIBUTES, " display=\"D\">A</VAL1>") + "<CENTER/></ITEM></RESULTAT>"
        << 1 << "7";
    QTest::newRow("a million attributes, never closed") << XmlMutator::manyAttributes("RESULTAT", XmlMutator::EXTREME_ATTRIBUTES, "") << 0
                                                        << QString();
}

void TestSearchResultModel::searchAnswersOfExtremeSize()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, items);
    QFETCH(QString, alphaJs);
    TraceLogger::setSink([](const QString&) {});
    const SearchRead read = readSearchAnswer(answer);
    // Put back before the checks, because a failing check returns from the function at once and
    // would leave the silent sink to later tests.
    TraceLogger::setSink({});
    const QString fault = checkSearchRead(read, answer);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(read.items, items);
    if (!alphaJs.isNull())
        QCOMPARE(read.alphaJs, alphaJs);
}

void TestSearchResultModel::coordinates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks around") << "  651234.25\n" << 651234.25;
    QTest::newRow("negative") << "-3.5" << -3.5;
    // Text that is not wholly a number gives NaN, unlike empty text, which gives 0; "12abc" must
    // not be read as 12.
    QTest::newRow("not a number") << "abc" << qQNaN();
    QTest::newRow("number followed by text") << "12abc" << qQNaN();
}

void TestSearchResultModel::coordinates()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const SearchResultModelPtr model =
        fromItem("<ITEM><VAL1>A</VAL1><CENTER><CENTERX>" + text.toUtf8() + "</CENTERX></CENTER></ITEM>");
    // NaN is unequal to itself, so rejected texts are tested with isnan instead of by comparison.
    if (std::isnan(expected))
        QVERIFY(std::isnan(model->centerX()));
    else
        QCOMPARE(model->centerX(), expected);
}

void TestSearchResultModel::searchNameAndSheetName_data()
{
    QTest::addColumn<QString>("nameRech");
    QTest::addColumn<QString>("infoName");
    QTest::addColumn<bool>("onSearch");
    QTest::addColumn<QString>("finalName");
    // Two different rules meet here. isOnSearchName turns on null, so an empty name still counts
    // as a search; the final name turns on empty, so the same empty name gives way to the sheet
    // name X.
    QTest::newRow("empty search name") << QString("") << QString("X") << true << QString("X");
    QTest::newRow("absent search name") << QString() << QString("X") << false << QString("X");
    QTest::newRow("both absent") << QString() << QString() << false << QString();
    QTest::newRow("search name wins") << QString("Ecoles") << QString("X") << true << QString("Ecoles");
}

void TestSearchResultModel::searchNameAndSheetName()
{
    QFETCH(QString, nameRech);
    QFETCH(QString, infoName);
    SearchResultModel model;
    model.setNameRech(nameRech);
    model.setInfoName(infoName);
    QTEST(model.isOnSearchName(), "onSearch");
    QFETCH(QString, finalName);
    // Checked apart from the text, since the comparison below would accept an empty name where a
    // null one is expected.
    QCOMPARE(model.finalInfoSheetName().isNull(), finalName.isNull());
    QCOMPARE(model.finalInfoSheetName(), finalName);
}

void TestSearchResultModel::cloneDropsDistanceAndEmptyInfoName()
{
    SearchResultModel model;
    // The sixth argument is the search name: empty but not null, so the copy must still report
    // being on a search.
    model.fill("A", "B", "12", 1, 2, QString(""), "L1", "L2");
    model.setInfoName(QString(""));
    model.setDistance(120);
    model.setDisplay1("dA");
    const SearchResultModelPtr copy = model.clone();
    QVERIFY(copy->infoName().isNull());
    QCOMPARE(copy->distance(), 0);
    QCOMPARE(copy->display1(), QStringLiteral("dA"));
    QVERIFY(copy->display2().isNull());
    QVERIFY(copy->isOnSearchName());
    // The texts match although the distances are 120 and 0, so toString does not show the
    // distance.
    QCOMPARE(copy->toString(), model.toString());

    model.setInfoName("Sheet");
    QCOMPARE(model.clone()->infoName(), QStringLiteral("Sheet"));
}

void TestSearchResultModel::toStringJoinsEightItems()
{
    SearchResultModel model;
    model.fill("A", "", "12", 1.5, 2, QString());
    // Empty items keep their separators, so there are always eight places: 12, empty, A, empty,
    // 1.5, 2, empty, empty.
    QCOMPARE(model.toString(), QStringLiteral("12, , A, , 1.5, 2, , "));
    model.setCenterX(qQNaN());
    QCOMPARE(model.toString(), QStringLiteral("12, , A, , NaN, 2, , "));
}

void TestSearchResultModel::notifiesOnlyRealChanges()
{
    SearchResultModel model;
    QStringList seen;
    // The cast relies on the listener being registered for PROPERTY_CHANGE alone.
    model.addEventListener(PropertyChangeEvent::PROPERTY_CHANGE, [&seen](Event& e) {
        auto& change = static_cast<PropertyChangeEvent&>(e);
        seen.append(change.property() + "=" + change.newValue().toString());
    });
    model.setName("A");
    model.setName("A");
    model.setNameRech(QString(""));  // absent -> empty is a change
    model.setNameRech(QString(""));
    // A plain inequality test would see NaN as changed each time and notify twice; the setter has
    // to treat two NaN values as the same.
    model.setCenterX(qQNaN());
    model.setCenterX(qQNaN());
    model.setDistance(3);
    // Seven calls leave four entries, in call order. The event value prints as nan, whereas
    // toString of the model writes NaN.
    QCOMPARE(seen, (QStringList{"name=A", "nameRech=", "centerX=nan", "distance=3"}));
}

// A fresh model has id -1 and counts as new, and its texts are null, not merely empty.
void TestSearchResultModel::newApplicationModel()
{
    ApplicationModel app;
    QCOMPARE(app.id(), -1);
    QVERIFY(app.isNew());
    QVERIFY(app.url().isNull());
    QVERIFY(app.name().isNull());
}

// Runs the tests with a core application, without any GUI. The moc include below is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSearchResultModel)
#include "tst_SearchResultModel.moc"
