/*
 * Pins down the SQL text and bound parameters that a predicate tree prints to, the trees the
 * printer refuses, and the CREATE TABLE text built from a list of fields. The helpers cmp and
 * group assemble small trees, and the data functions wrap them in factories. A test function
 * fetches one factory, builds its own printer from it and compares the text, the parameters or the
 * error. The table tests at the end use no printer: they fill a TableStructure and compare its
 * text or its primary key.
 */
#include "storage/sql/BooleanPredicate.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/LiteralPredicate.h"
#include "storage/sql/Operator.h"
#include "storage/sql/PredicatePrinter.h"
#include "storage/sql/TableStructure.h"

#include <QtTest>

#include <functional>

using PrinterFactory = std::function<PredicatePrinter()>;
// QTest::addColumn and QFETCH carry cells through the Qt meta-type system, so a std::function type
// has to be declared to it first.
Q_DECLARE_METATYPE(PrinterFactory)

namespace {
// Puts the column on the left and the value on the right. A QStringList may be given as the value,
// which the IN and NOT IN rows use.
std::shared_ptr<ComparePredicate> cmp(const QString& field, const QString& op, const QVariant& value)
{
    auto c = std::make_shared<ComparePredicate>(op);
    c->setLeft(std::make_shared<FieldExpression>(field));
    c->setRight(std::make_shared<LiteralExpression>(value));
    return c;
}

// Adds the members in list order. The printer emits them in reverse, so the expected texts read
// backwards from the call.
std::shared_ptr<BooleanPredicate> group(const QString& op, const QList<std::shared_ptr<IPredicate>>& members)
{
    auto g = std::make_shared<BooleanPredicate>(op);
    for (const auto& m : members)
        g->addPredicate(m);
    return g;
}
}

class TestPredicatePrinter : public QObject {
    Q_OBJECT
private slots:
    void printing_data();
    void printing();
    void refusedTrees_data();
    void refusedTrees();
    void sameShapeSameText();
    void createTexts_data();
    void createTexts();
    void primaryKey();
};

void TestPredicatePrinter::printing_data()
{
    QTest::addColumn<PrinterFactory>("make");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("parameters");

    // Placeholders are numbered in printing order, not in order of adding: the >= comparison was
    // added second, prints first and takes 0. The number also keeps two conditions on one column
    // apart.
    QTest::newRow("group prints last added first") << PrinterFactory([] {
        return PredicatePrinter(group(Operator::AND, {cmp("centerX", Operator::LESS_THAN_OR_EQUAL_TO, 10.5),
                                                      cmp("centerX", Operator::GREATER_THAN_OR_EQUAL_TO, -3)}));
    }) << R"( WHERE ("centerX" >= :centerX_clausewhere_0 AND "centerX" <= :centerX_clausewhere_1))"
       << QVariantMap{{"centerX_clausewhere_0", "-3"}, {"centerX_clausewhere_1", "10.5"}};
    // A literal predicate goes into the text as it stands, in the outer parentheses and with no
    // parameter.
    QTest::newRow("fixed condition") << PrinterFactory([] {
        return PredicatePrinter(std::make_shared<LiteralPredicate>("1=1"));
    }) << " WHERE (1=1)" << QVariantMap();
    // A limit needs no condition: without a tree there is no WHERE, just the limit.
    QTest::newRow("limit on empty tree") << PrinterFactory([] {
        PredicatePrinter p;
        p.limit = 400;
        return p;
    }) << " LIMIT 400" << QVariantMap();
    // Zero is a limit like another and must be printed. It differs from a limit left unset, which
    // prints nothing in the other rows.
    QTest::newRow("limit 0") << PrinterFactory([] {
        PredicatePrinter p(cmp("key", Operator::EQUALS_TO, "k"));
        p.limit = 0;
        return p;
    }) << R"( WHERE ("key" = :key_clausewhere_0) LIMIT 0)" << QVariantMap{{"key_clausewhere_0", "k"}};
    // A plain value after IN is treated as a list of one, so the parentheses are still there.
    QTest::newRow("IN single value") << PrinterFactory([] { return PredicatePrinter(cmp("key", Operator::IN, "abc")); })
                                     << R"( WHERE ("key" IN (:key_clausewhere_0)))"
                                     << QVariantMap{{"key_clausewhere_0", "abc"}};
    // A list uses one number per element, here 0 to 2, so the comparison printed next starts at 3
    // and no name is used twice.
    QTest::newRow("NOT IN list then next counter") << PrinterFactory([] {
        return PredicatePrinter(group(Operator::AND, {cmp("name", Operator::EQUALS_TO, "x"),
                                                      cmp("champGeo", Operator::NOT_IN, QStringList{"1", "2", "3"})}));
    }) << R"( WHERE ("champGeo" NOT IN (:champGeo_clausewhere_0, :champGeo_clausewhere_1, :champGeo_clausewhere_2) AND "name" = :name_clausewhere_3))"
       << QVariantMap{{"champGeo_clausewhere_0", "1"}, {"champGeo_clausewhere_1", "2"},
                      {"champGeo_clausewhere_2", "3"}, {"name_clausewhere_3", "x"}};
    // The reversal applies at each level: c comes before the inner group, and b before a inside
    // it. The counter runs on into the group instead of starting again.
    QTest::newRow("nested group in parentheses") << PrinterFactory([] {
        return PredicatePrinter(group(Operator::OR, {group(Operator::AND, {cmp("a", Operator::LESS_THAN, 1),
                                                                           cmp("b", Operator::GREATER_THAN, 2)}),
                                                     cmp("c", Operator::LIKE, "%z%")}));
    }) << R"( WHERE ("c" LIKE :c_clausewhere_0 OR ("b" > :b_clausewhere_1 AND "a" < :a_clausewhere_2)))"
       << QVariantMap{{"c_clausewhere_0", "%z%"}, {"b_clausewhere_1", "2"}, {"a_clausewhere_2", "1"}};
    // Two IN conditions on one key stay separate and are not merged into one list; k2 was added
    // last and takes number 0.
    QTest::newRow("OR of IN on one key") << PrinterFactory([] {
        return PredicatePrinter(group(Operator::OR, {cmp("key", Operator::IN, "k1"), cmp("key", Operator::IN, "k2")}));
    }) << R"( WHERE ("key" IN (:key_clausewhere_0) OR "key" IN (:key_clausewhere_1)))"
       << QVariantMap{{"key_clausewhere_0", "k2"}, {"key_clausewhere_1", "k1"}};
    // Values are expected as text that loses nothing: 1 shifted by 40 exceeds 32 bits and gives
    // 1099511627776, and the double sum needs all 17 digits, since 0.3 would be another number. A
    // null value stays null and keeps its placeholder.
    QTest::newRow("value text forms") << PrinterFactory([] {
        return PredicatePrinter(group(Operator::AND, {cmp("n", Operator::NOT_EQUALS_TO, QVariant()),
                                                      cmp("b", Operator::EQUALS_TO, true),
                                                      cmp("i", Operator::EQUALS_TO, qint64(1) << 40),
                                                      cmp("d", Operator::EQUALS_TO, 0.1 + 0.2)}));
    }) << R"( WHERE ("d" = :d_clausewhere_0 AND "i" = :i_clausewhere_1 AND "b" = :b_clausewhere_2 AND "n" != :n_clausewhere_3))"
       << QVariantMap{{"d_clausewhere_0", "0.30000000000000004"}, {"i_clausewhere_1", "1099511627776"},
                      {"b_clausewhere_2", "true"}, {"n_clausewhere_3", QVariant()}};
    // An empty list prints empty parentheses and binds nothing. SQLite accepts this form and
    // matches no row with it.
    QTest::newRow("empty IN list") << PrinterFactory([] {
        return PredicatePrinter(cmp("id", Operator::IN, QStringList()));
    }) << R"( WHERE ("id" IN ()))" << QVariantMap();
    // A group without members must print nothing at all, since a WHERE with no condition after it
    // would not parse.
    QTest::newRow("empty group") << PrinterFactory([] {
        return PredicatePrinter(std::make_shared<BooleanPredicate>(Operator::AND));
    }) << "" << QVariantMap();
    // With a column on both sides the right one is quoted as a name rather than bound, so the
    // parameter map stays empty.
    QTest::newRow("column against column") << PrinterFactory([] {
        auto c = std::make_shared<ComparePredicate>(Operator::LESS_THAN);
        c->setLeft(std::make_shared<FieldExpression>("west"));
        c->setRight(std::make_shared<FieldExpression>("east"));
        return PredicatePrinter(c);
    }) << R"( WHERE ("west" < "east"))" << QVariantMap();
}

void TestPredicatePrinter::printing()
{
    QFETCH(PrinterFactory, make);
    QFETCH(QString, text);
    QFETCH(QVariantMap, parameters);
    PredicatePrinter printer = make();
    QCOMPARE(printer.toString(), text);
    QVERIFY(printer.isValid());
    QCOMPARE(printer.mapFieldValue(), parameters);
    QCOMPARE(printer.hasParameters(), !parameters.isEmpty());
    // Printed once: the same text again, no new parameters.
    QCOMPARE(printer.toString(), text);
    QCOMPARE(printer.mapFieldValue().size(), parameters.size());
}

void TestPredicatePrinter::refusedTrees_data()
{
    QTest::addColumn<PrinterFactory>("make");
    QTest::addColumn<QString>("error");
    // The left side is never set here; the refusal is about the literal given to EXISTS.
    QTest::newRow("EXISTS on a value") << PrinterFactory([] {
        auto c = std::make_shared<ComparePredicate>(Operator::EXISTS);
        c->setRight(std::make_shared<LiteralExpression>("SELECT 1"));
        return PredicatePrinter(c);
    }) << "EXISTS sur une valeur";
    // The left operand has to be a column. A literal there is refused even though its text looks
    // like SQL.
    QTest::newRow("value on the left") << PrinterFactory([] {
        auto c = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
        c->setLeft(std::make_shared<LiteralExpression>("1 OR 1=1"));
        c->setRight(std::make_shared<LiteralExpression>("x"));
        return PredicatePrinter(c);
    }) << "Opérande gauche qui n'est pas une colonne (=)";
    // A list fits IN and NOT IN only; the error names the operator in parentheses.
    QTest::newRow("list outside IN") << PrinterFactory([] {
        return PredicatePrinter(cmp("key", Operator::EQUALS_TO, QStringList{"a", "b"}));
    }) << "Liste de valeurs hors IN (=)";
}

void TestPredicatePrinter::refusedTrees()
{
    QFETCH(PrinterFactory, make);
    QFETCH(QString, error);
    PredicatePrinter printer = make();
    // The refusal is known before the test has asked for any text.
    QVERIFY(!printer.isValid());
    QCOMPARE(printer.errorText(), error);
    // Printing a refused tree must still not let the literal's text into the SQL, for a caller
    // that does not ask isValid first.
    QVERIFY(!printer.toString().contains(QStringLiteral("SELECT 1")));
    QVERIFY(!printer.toString().contains(QStringLiteral("1=1")));
}

void TestPredicatePrinter::sameShapeSameText()
{
    PredicatePrinter a(group(Operator::AND, {cmp("k", Operator::EQUALS_TO, "one"), cmp("v", Operator::LIKE, "%a")}));
    PredicatePrinter b(group(Operator::AND, {cmp("k", Operator::EQUALS_TO, "two"), cmp("v", Operator::LIKE, "%b")}));
    // Trees that differ in values alone give one text; the difference shows in the parameter maps.
    QCOMPARE(a.toString(), b.toString());
    QVERIFY(a.mapFieldValue() != b.mapFieldValue());
    // The names come back as k, v, although the text prints v first.
    QCOMPARE(a.fieldNames(), (QStringList{"k", "v"}));
}

void TestPredicatePrinter::createTexts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("autoIncrement");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    // Each field is written as name:type, with a third part for the primary key. The autoincrement
    // word follows the key column.
    QTest::newRow("numbered key") << "editions" << true << QStringList{"id:INTEGER:pk", "layerName:TEXT"}
                                  << R"(CREATE TABLE IF NOT EXISTS "editions" ("id" INTEGER PRIMARY KEY autoincrement,"layerName" TEXT );)";
    QTest::newRow("text key") << "file" << false << QStringList{"key:TEXT:pk", "value:BLOB", "date:DATETIME"}
                              << R"(CREATE TABLE IF NOT EXISTS "file" ("key" TEXT PRIMARY KEY,"value" BLOB ,"date" DATETIME );)";
    // The hyphen, the space and both quotes each become an underscore, so layer-1 "x" turns into
    // layer_1__x_.
    QTest::newRow("outside table name escaped") << "layer-1 \"x\"" << false << QStringList{"id:INTEGER:pk"}
                                                << R"(CREATE TABLE IF NOT EXISTS "layer_1__x_" ("id" INTEGER PRIMARY KEY);)";
    // Without fields the text is empty rather than a statement with an empty column list.
    QTest::newRow("no field, no table") << "empty" << false << QStringList() << "";
}

void TestPredicatePrinter::createTexts()
{
    QFETCH(QString, table);
    QFETCH(bool, autoIncrement);
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    TableStructure s(table, "app_x");
    s.setAutoIncrementId(autoIncrement);
    for (const QString& f : fields) {
        const QStringList parts = f.split(':');
        // Three parts give a primary key that is not nullable, two parts an ordinary nullable
        // column: id:INTEGER:pk passes false and true, value:BLOB passes true and false.
        s.addField(parts[0], parts[1], parts.size() < 3, parts.size() > 2);
    }
    QCOMPARE(s.createTableText(), text);
}

void TestPredicatePrinter::primaryKey()
{
    TableStructure s("t");
    s.addField("a", TableStructure::FIELD_TEXT);
    // Without a key field the answer is null, so a caller has to test it before reading the name.
    QVERIFY(s.getPrimaryKey() == nullptr);
    s.addField("id", TableStructure::FIELD_INTEGER, false, true);
    // A second key field does not displace the first: id is still the answer below.
    s.addField("id2", TableStructure::FIELD_INTEGER, false, true);
    QVERIFY(s.getPrimaryKey());
    QCOMPARE(s.getPrimaryKey()->name, QStringLiteral("id"));
    QCOMPARE(s.getPrimaryKey()->sPrimaryKey, QStringLiteral("PRIMARY KEY"));
    QVERIFY(!s.getPrimaryKey()->nullable);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output must be included after it
// for the program to link.
QTEST_MAIN(TestPredicatePrinter)
#include "tst_PredicatePrinter.moc"
