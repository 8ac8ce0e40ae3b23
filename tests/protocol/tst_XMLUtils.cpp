/*
 * Checks how XML text becomes typed values and how element trees are filled into objects, walked
 * and cut down. Small tables cover the conversions of numbers and lists, and populateModel() is
 * tried on a QObject and on a gadget. readAll() then chains the readers over one answer, and the
 * mutation and extreme size tests feed it damaged, very deep and very wide input. Its outcome word
 * tells a refused answer from one that was read or one whose content got lost.
 */
#include "AnswerFuzz.h"

#include "protocol/util/XMLUtils.h"
#include "protocol/net/XmlAnswer.h"

#include <QtTest>

#include <cmath>

namespace {

// A target for populateModel() with one property per type. Members start at recognisable values
// such as 7 or "default", so a property that was left alone can be told from one that was set.
class Options : public QObject {
    Q_OBJECT
    Q_PROPERTY(int color MEMBER color)
    Q_PROPERTY(uint mask MEMBER mask)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QStringList items MEMBER items)
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(qint64 big MEMBER big)
    Q_PROPERTY(QString fixed READ fixed CONSTANT)
public:
    int color = 7;
    uint mask = 7;
    double ratio = 7;
    QString label = "default";
    QStringList items = {"default"};
    bool visible = false;
    qint64 big = 7;
    QString fixed() const { return "fixed"; }
};

// A gadget has properties but no QObject base, so it is handed to populateModel() by reference
// instead of by pointer.
struct Style {
    Q_GADGET
    Q_PROPERTY(int size MEMBER size)
    Q_PROPERTY(QString font MEMBER font)
public:
    int size = 0;
    QString font;
};

pugi::xml_node parse(pugi::xml_document& doc, const char* xml)
{
    // pugixml drops text made only of blanks by default. The extra flag keeps it, which the label
    // of two spaces in childWinsAndTypesApply() needs. The returned node points into doc, so doc
    // has to outlive it.
    doc.load_string(xml, pugi::parse_default | pugi::parse_ws_pcdata);
    return doc.first_child();
}

} // namespace

class TestXMLUtils : public QObject {
    Q_OBJECT
private slots:
    void integers_data();
    void integers();
    void reals_data();
    void reals();
    void lists_data();
    void lists();
    void childWinsAndTypesApply();
    void missingElementAndUnknownNames();
    void gadget();
    void walksInDocumentOrder();
    void deepTreesAreWalkedAndRemovedWithoutRecursion();
    void mutatedAnswersAreReadWithoutRecursion();
    void answersOfExtremeSize_data();
    void answersOfExtremeSize();
    void walkSkipsTheSubtreesItIsToldTo();
};

void TestXMLUtils::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<uint>("unsignedValue");
    // Hexadecimal 0066CC is 102 * 256 + 204 = 26316.
    QTest::newRow("hash") << "#0066CC" << 26316 << 26316u;
    QTest::newRow("0x") << "0x0066cc" << 26316 << 26316u;
    QTest::newRow("red") << "#FF0000" << 16711680 << 16711680u;
    QTest::newRow("hex stops at non-digit") << "#1fz" << 31 << 31u;
    QTest::newRow("word") << "red" << 0 << 0u;
    QTest::newRow("hash alone") << "#" << 0 << 0u;
    // Only a lower case 0x marks hexadecimal. Here the decimal reading takes the 0 and stops at
    // the X.
    QTest::newRow("upper X is decimal") << "0X10" << 0 << 0u;
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // -12 remains.
    QTest::newRow("decimal prefix") << "  -12px" << -12 << uint(-12);
    QTest::newRow("minus one wraps unsigned") << "-1" << -1 << 4294967295u;
    QTest::newRow("eight F wrap signed") << "#FFFFFFFF" << -1 << 4294967295u;
    QTest::newRow("empty") << "" << 0 << 0u;
}

void TestXMLUtils::integers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(uint, unsignedValue);
    // There is one conversion, to unsigned, and the signed value is the same 32 bits read again:
    // 4294967295 becomes -1.
    QCOMPARE(qint32(XMLUtils::toUInt32(text)), value);
    QCOMPARE(XMLUtils::toUInt32(text), unsignedValue);
}

void TestXMLUtils::reals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "1.5" << 1.5;
    QTest::newRow("prefix") << " -2.5e2px" << -250.0;
    // An exponent without digits is not part of the number, so only the 3 counts.
    QTest::newRow("dangling exponent") << "3e" << 3.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    // Text without a number gives NaN and not 0, unlike the integer conversion, so a caller can
    // tell it from a real zero.
    QTest::newRow("none") << "abc" << qQNaN();
    QTest::newRow("sign only") << "-" << qQNaN();
}

void TestXMLUtils::reals()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double got = XMLUtils::toReal(text);
    if (std::isnan(value))
        QVERIFY(std::isnan(got));
    else
        QCOMPARE(got, value);
}

void TestXMLUtils::lists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("brackets and blanks") << "[a, b ,c]" << QStringList{"a", "b", "c"};
    QTest::newRow("one") << "a" << QStringList{"a"};
    // Empty text gives a list holding one empty string, not an empty list.
    QTest::newRow("empty") << "" << QStringList{""};
    // Blanks are removed around the commas only; those at the two ends of the text belong to the
    // first and last items.
    QTest::newRow("end blanks stay") << " a,b " << QStringList{" a", "b "};
    QTest::newRow("one bracket each") << "[[a]]" << QStringList{"[a]"};
}

void TestXMLUtils::lists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    QCOMPARE(XMLUtils::toList(text), list);
}

void TestXMLUtils::childWinsAndTypesApply()
{
    pugi::xml_document doc;
    const auto node = parse(doc, R"(<OPT color="#0066CC" mask="-1" ratio="0.25" label=" x " visible="false">
        <visible>true</visible><items>[a, b]</items><label>first</label><label>  </label>
        <big>12</big><fixed>changed</fixed></OPT>)");
    Options o;
    // Attributes and child elements both name properties, and a child overrides the attribute:
    // visible is "false" as an attribute and "true" as a child, and ends up true.
    XMLUtils::populateModel(&o, node);
    QCOMPARE(o.color, 26316);
    QCOMPARE(o.mask, 4294967295u);
    QCOMPARE(o.ratio, 0.25);
    QCOMPARE(o.label, QString("  ")); // the later child wins, blanks kept
    QCOMPARE(o.items, (QStringList{"a", "b"}));
    QVERIFY(o.visible);
    QCOMPARE(o.big, qint64(7)); // not one of the mapped types
    QCOMPARE(o.fixed(), QString("fixed"));
}

void TestXMLUtils::missingElementAndUnknownNames()
{
    Options o;
    // A null node must leave the model as it was.
    XMLUtils::populateModel(&o, pugi::xml_node());
    QCOMPARE(o.color, 7);
    // Set to true beforehand so that the change shows: "True" is not the exact word "true" and
    // therefore turns the property off.
    o.visible = true;
    pugi::xml_document doc;
    XMLUtils::populateModel(&o, parse(doc, R"(<OPT Color="1" objectName="n" visible="True"><x/>text</OPT>)"));
    QCOMPARE(o.color, 7);
    // objectName is a property every QObject inherits, yet the XML must not be able to set it.
    QVERIFY(o.objectName().isEmpty());
    QVERIFY(!o.visible);
}

void TestXMLUtils::gadget()
{
    pugi::xml_document doc;
    Style s;
    // Only direct children are matched to properties, so the size inside nested does not replace
    // 0x10, which is 16.
    XMLUtils::populateModel(s, parse(doc, R"(<S size="0x10"><font>Arial</font><nested><size>3</size></nested></S>)"));
    QCOMPARE(s.size, 16);
    QCOMPARE(s.font, QString("Arial"));
}

void TestXMLUtils::walksInDocumentOrder()
{
    pugi::xml_document doc;
    const pugi::xml_node root =
        parse(doc, "<R>a<VAL n=\"1\">b<!--c--><VAL n=\"2\"><![CDATA[d]]></VAL></VAL><X><VAL n=\"3\"/>e</X>f</R>");
    // Text is joined in document order from all levels. The CDATA part d counts as text, while the
    // comment c does not.
    QCOMPARE(XMLUtils::textContent(root), QString("abdef"));
    QCOMPARE(XMLUtils::textContent(root.child("X")), QString("e"));
    // A null node gives an empty string that is not null, a difference a plain comparison would
    // miss.
    QVERIFY(!XMLUtils::textContent(pugi::xml_node()).isNull());
    QStringList order;
    for (const pugi::xml_node& val : XMLUtils::descendants(root, "VAL"))
        order << val.attribute("n").value();
    QCOMPARE(order, (QStringList{"1", "2", "3"}));
    // The starting node is not among its own descendants, even when its name matches.
    QVERIFY(XMLUtils::descendants(root.child("X").child("VAL"), "VAL").isEmpty());

    XMLUtils::removeNode(root.child("VAL"));
    // Removing an element takes its whole subtree along, so both b and d are gone, but the text
    // beside it stays.
    QCOMPARE(XMLUtils::textContent(root), QString("aef"));
    XMLUtils::removeNode(root); // the document element, then nothing left
    QVERIFY(!doc.first_child());
    XMLUtils::removeNode(pugi::xml_node());
}

void TestXMLUtils::deepTreesAreWalkedAndRemovedWithoutRecursion()
{
    const int depth = XmlMutator::EXTREME_DEPTH;
    // One chain of nested elements with a single t at the very bottom, so the right text shows
    // that the walk got all the way down. The END element after the chain shows what survives the
    // removal.
    const QByteArray xml = "<R>" + QByteArray("<VAL>").repeated(depth) + "t" + QByteArray("</VAL>").repeated(depth)
                           + "<END/></R>";
    pugi::xml_document doc;
    QVERIFY(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node root = doc.document_element();
    QCOMPARE(XMLUtils::textContent(root), QString("t"));
    QCOMPARE(XMLUtils::descendants(root, "VAL").size(), depth);
    XMLUtils::removeNode(root.first_child());
    QCOMPARE(QString(root.first_child().name()), QString("END"));
    QVERIFY(!root.first_child().next_sibling());
}

namespace {

const QByteArray OPTIONS_ANSWER = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OPTIONS color=\"0xff\" ratio=\"1.5\">"
                                  "<label>A &amp; B</label><items>[a, b]</items><visible>true</visible>"
                                  "<GROUP><VAL n=\"1\">x<![CDATA[y]]></VAL><Style size=\"3\" font=\"f\"/></GROUP></OPTIONS>";

// Every reader of this class over one answer, and the text form the logs
// write; a walk that recursed would overflow on the extremes.
QString readAll(const QByteArray& answer)
{
    const XmlAnswer parsed = XmlAnswer::parse(answer);
    if (parsed.isNull())
        return "broken";
    const pugi::xml_node root = parsed.root();
    Options options;
    XMLUtils::populateModel(&options, root);
    Style style;
    XMLUtils::populateModel(style, root.child("GROUP").child("Style"));
    int nodes = 0;
    XMLUtils::forEachDescendant(root, [&nodes](const pugi::xml_node&) { ++nodes; });
    const QString text = XMLUtils::textContent(root) + XMLUtils::ownText(root);
    const int values = int(XMLUtils::descendants(root, "VAL").size());
    const QString written = parsed.toString();
    // An answer that parsed must still yield a written form and a text that is not null; anything
    // else is reported as "lost", which the tests never accept.
    if (written.isEmpty() || nodes < 0 || values < 0 || text.isNull())
        return "lost";
    // Removal comes last because it changes the tree that the readers above go through.
    XMLUtils::removeNode(root.first_child());
    return "read";
}

} // namespace

void TestXMLUtils::mutatedAnswersAreReadWithoutRecursion()
{
    XmlMutator mutator(OPTIONS_ANSWER);
    QMap<QString, int> outcomes;
    for (int i = 0; i < 2000; ++i)
        ++outcomes[readAll(mutator.next())];
    // Both outcomes have to occur among the 2000 variants, otherwise the mutations would have
    // exercised just one of the two paths.
    QVERIFY(outcomes.value("read") > 0);
    QVERIFY(outcomes.value("broken") > 0);
    QCOMPARE(outcomes.value("lost"), 0);
    // Cuts the answer at every length from 0 up. The root's closing tag ends the text, so losing
    // even its last character makes the answer broken; only the full length is read.
    for (qsizetype length = 0; length <= OPTIONS_ANSWER.size(); ++length)
        QCOMPARE(readAll(OPTIONS_ANSWER.left(length)), QString(length == OPTIONS_ANSWER.size() ? "read" : "broken"));
}

void TestXMLUtils::answersOfExtremeSize_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("values");
    const int depth = XmlMutator::EXTREME_DEPTH;
    QTest::newRow("a million levels") << "<OPTIONS>" + XmlMutator::nested(depth, "t", "VAL") + "</OPTIONS>" << "read"
                                      << depth;
    // Here the depth lies above the options, so the single VAL is found only if the walk gets
    // through all the outer levels.
    QTest::newRow("a million levels around the options")
        << XmlMutator::nested(depth, "<OPTIONS label=\"a\"><VAL/></OPTIONS>") << "read" << 1;
    // The elements are opened but never closed, so the parser must refuse the answer after going
    // down all the levels.
    QTest::newRow("a million levels left open") << "<OPTIONS>" + QByteArray("<VAL>").repeated(depth) << "broken" << 0;
    QTest::newRow("a million attributes")
        << XmlMutator::manyAttributes("OPTIONS", XmlMutator::EXTREME_ATTRIBUTES, " label=\"z\"><VAL/></OPTIONS>")
        << "read" << 1;
    QTest::newRow("a million attributes, never closed")
        << XmlMutator::manyAttributes("OPTIONS", XmlMutator::EXTREME_ATTRIBUTES, "") << "broken" << 0;
}

void TestXMLUtils::answersOfExtremeSize()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, outcome);
    QFETCH(int, values);
    QCOMPARE(readAll(answer), outcome);
    // A broken answer has no tree to count in, so its row ends here.
    if (outcome != "read")
        return;
    // Parsed afresh, because readAll() worked on its own copy and removed the first child from it.
    const XmlAnswer parsed = XmlAnswer::parse(answer);
    QCOMPARE(int(XMLUtils::descendants(parsed.root(), "VAL").size()), values);
}

void TestXMLUtils::walkSkipsTheSubtreesItIsToldTo()
{
    pugi::xml_document doc;
    const pugi::xml_node root = parse(doc, "<R><A><a1/><a2/></A><B><b1><b2/></b1></B><C/></R>");
    QStringList visited;
    // The visitor's result steers the walk. False at B leaves out b1 and b2 but goes on with the
    // sibling C.
    XMLUtils::forEachDescendant(root, [&visited](const pugi::xml_node& n) {
        visited << n.name();
        return QString(n.name()) != "B";
    });
    QCOMPARE(visited, (QStringList{"A", "a1", "a2", "B", "C"}));
    visited.clear();
    // A visitor that returns nothing is accepted too and walks the whole subtree. B itself is not
    // visited, only what lies below it.
    XMLUtils::forEachDescendant(root.child("B"), [&visited](const pugi::xml_node& n) { visited << n.name(); });
    QCOMPARE(visited, (QStringList{"b1", "b2"}));
    XMLUtils::forEachDescendant(pugi::xml_node(), [](const pugi::xml_node&) { QFAIL("a null node has nothing below"); });
}

QTEST_GUILESS_MAIN(TestXMLUtils)
#include "tst_XMLUtils.moc"
