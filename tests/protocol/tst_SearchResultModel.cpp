#include "protocol/ApplicationModel.h"
#include "protocol/PropertyChangeEvent.h"
#include "protocol/SearchResultModel.h"
#include "protocol/XmlAnswer.h"

#include <QtTest>

#include <cmath>

class TestSearchResultModel : public QObject {
    Q_OBJECT
private slots:
    void fillFromItem_data();
    void fillFromItem();
    void fillFromItemKeepsWhitespaceAndReportsMissingParts();
    void deeplyNestedValuesAreReadWithoutOverflow();
    void coordinates_data();
    void coordinates();
    void searchNameAndSheetName_data();
    void searchNameAndSheetName();
    void cloneDropsDistanceAndEmptyInfoName();
    void toStringJoinsEightItems();
    void notifiesOnlyRealChanges();
    void newApplicationModel();
};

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
    QVERIFY(!model->display2().isNull());
    QCOMPARE(model->centerX(), 1.5);
    QCOMPARE(model->centerY(), 2.0);
    // The reader of search answers sets these afterwards.
    QVERIFY(model->nameRech().isNull());
    QVERIFY(model->infoName().isNull());
}

void TestSearchResultModel::fillFromItemKeepsWhitespaceAndReportsMissingParts()
{
    const SearchResultModelPtr spaced =
        fromItem("<ITEM><VAL1> A <b>b</b> </VAL1><CHAMP1>  </CHAMP1><CENTER><CENTERX>1</CENTERX></CENTER></ITEM>");
    QCOMPARE(spaced->name(), QStringLiteral(" A b "));
    QCOMPARE(spaced->labelField1(), QStringLiteral("  "));
    QCOMPARE(spaced->centerY(), 0.0);

    bool complete = true;
    const SearchResultModelPtr bare = fromItem("<ITEM><CHAMPGEO>7</CHAMPGEO></ITEM>", &complete);
    QVERIFY(!complete);
    QCOMPARE(bare->champGeo(), QStringLiteral("7"));
    QCOMPARE(bare->name(), QString(""));
    QCOMPARE(bare->centerX(), 0.0);
}

static QByteArray nested(int depth, const QByteArray& text)
{
    return QByteArray("<b>").repeated(depth) + text + QByteArray("</b>").repeated(depth);
}

void TestSearchResultModel::deeplyNestedValuesAreReadWithoutOverflow()
{
    const int depth = 200000;
    bool complete = false;
    const SearchResultModelPtr model =
        fromItem("<ITEM><VAL1>x" + nested(depth, "A") + "y<c/>z</VAL1><CENTER><CENTERX>" + nested(depth, "1.5")
                     + "</CENTERX></CENTER><CHAMPGEO><![CDATA[7]]>" + nested(depth, "") + "</CHAMPGEO></ITEM>",
                 &complete);
    QVERIFY(complete);
    QCOMPARE(model->name(), QStringLiteral("xAyz"));
    QCOMPARE(model->centerX(), 1.5);
    QCOMPARE(model->champGeo(), QStringLiteral("7"));
}

void TestSearchResultModel::coordinates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks around") << "  651234.25\n" << 651234.25;
    QTest::newRow("negative") << "-3.5" << -3.5;
    QTest::newRow("not a number") << "abc" << qQNaN();
    QTest::newRow("number followed by text") << "12abc" << qQNaN();
}

void TestSearchResultModel::coordinates()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const SearchResultModelPtr model =
        fromItem("<ITEM><VAL1>A</VAL1><CENTER><CENTERX>" + text.toUtf8() + "</CENTERX></CENTER></ITEM>");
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
    QCOMPARE(model.finalInfoSheetName().isNull(), finalName.isNull());
    QCOMPARE(model.finalInfoSheetName(), finalName);
}

void TestSearchResultModel::cloneDropsDistanceAndEmptyInfoName()
{
    SearchResultModel model;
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
    QCOMPARE(copy->toString(), model.toString());

    model.setInfoName("Sheet");
    QCOMPARE(model.clone()->infoName(), QStringLiteral("Sheet"));
}

void TestSearchResultModel::toStringJoinsEightItems()
{
    SearchResultModel model;
    model.fill("A", "", "12", 1.5, 2, QString());
    QCOMPARE(model.toString(), QStringLiteral("12, , A, , 1.5, 2, , "));
    model.setCenterX(qQNaN());
    QCOMPARE(model.toString(), QStringLiteral("12, , A, , NaN, 2, , "));
}

void TestSearchResultModel::notifiesOnlyRealChanges()
{
    SearchResultModel model;
    QStringList seen;
    model.addEventListener(PropertyChangeEvent::PROPERTY_CHANGE, [&seen](Event& e) {
        auto& change = static_cast<PropertyChangeEvent&>(e);
        seen.append(change.property() + "=" + change.newValue().toString());
    });
    model.setName("A");
    model.setName("A");
    model.setNameRech(QString(""));  // absent -> empty is a change
    model.setNameRech(QString(""));
    model.setCenterX(qQNaN());
    model.setCenterX(qQNaN());
    model.setDistance(3);
    QCOMPARE(seen, (QStringList{"name=A", "nameRech=", "centerX=nan", "distance=3"}));
}

void TestSearchResultModel::newApplicationModel()
{
    ApplicationModel app;
    QCOMPARE(app.id(), -1);
    QVERIFY(app.isNew());
    QVERIFY(app.url().isNull());
    QVERIFY(app.name().isNull());
}

QTEST_GUILESS_MAIN(TestSearchResultModel)
#include "tst_SearchResultModel.moc"
