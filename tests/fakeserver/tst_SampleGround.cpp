/*
 * Tests SampleGround, the set of map objects in layers such as schools, parcels and streets that
 * each FakeServer carries. Some cases read the shared initial() ground and check its contents:
 * names, centres, unique keys, enough points, addresses that match a street. The others change
 * copies and check that the return value tells success, that add, replace and setAttributes raise
 * the version when they succeed, and that initial() stays as it was. Expected values are literals,
 * so a change of the sample data has to be made here too.
 */
#include "FakeServer.h"
#include "SampleGround.h"

#include <QtTest>

class TestSampleGround : public QObject {
    Q_OBJECT
private slots:
    void namesTheObjectsTheAnswersName_data();
    void namesTheObjectsTheAnswersName();
    void everyObjectLiesInTheSampleExtent();
    void everyAddressNamesAStreetOfTheGround();
    void changesGrowTheVersionAndLeaveTheInitialGround();
    void aServerKeepsItsOwnCopy();
};

void TestSampleGround::namesTheObjectsTheAnswersName_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("centre");
    // The literals are read as UTF-8 into the QString columns, so the accents depend on this
    // source keeping that encoding.
    QTest::newRow("school 12") << "Ecoles" << "12" << "École Jules Ferry" << QPointF(651200, 6861500);
    QTest::newRow("school 13") << "Ecoles" << "13" << "École Victor Hugo" << QPointF(652400.5, 6862250);
    QTest::newRow("first spread school") << "Ecoles" << "100" << "École 100" << QPointF(650500, 6860500);
    QTest::newRow("last spread school") << "Ecoles" << "139" << "École 139" << QPointF(659250, 6865300);
    QTest::newRow("parcel 1") << "Parcelles" << "1" << "AB 101" << QPointF(651200, 6861200);
    QTest::newRow("parcel 2") << "Parcelles" << "2" << "AB 102" << QPointF(652150, 6862150);
}

void TestSampleGround::namesTheObjectsTheAnswersName()
{
    QFETCH(QString, layer);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QPointF, centre);
    const std::optional<GroundObject> object = SampleGround::initial().object(layer, id);
    // Must come first, as reading an empty optional below would be undefined.
    QVERIFY(object);
    QCOMPARE(object->name, name);
    QCOMPARE(object->centre(), centre);
    // A parcel carries its name twice, as the object's name and as NUMERO, and the two must agree.
    if (layer == QLatin1String("Parcelles"))
        QCOMPARE(object->attributes.value("NUMERO"), name);
}

void TestSampleGround::everyObjectLiesInTheSampleExtent()
{
    // Corner and size: x runs from 650000 to 660000, y from 6860000 to 6866000.
    const QRectF sample(650000, 6860000, 10000, 6000);
    const SampleGround& ground = SampleGround::initial();
    QVERIFY(sample.contains(ground.extent()));
    QSet<QString> keys;
    for (const GroundObject& object : ground.objects()) {
        QVERIFY2(!object.parts.isEmpty() && !object.parts.first().isEmpty(), qPrintable(object.layer + object.id));
        // An id needs to be unique only within its layer. The slash keeps the two apart: without
        // it, layer A1 with id 2 and layer A with id 12 would share a key.
        QVERIFY2(!keys.contains(object.layer + '/' + object.id), qPrintable(object.layer + '/' + object.id));
        keys.insert(object.layer + '/' + object.id);
        // The fewest points that make each kind; whatever is neither point nor line is held to 3.
        // A ring need not repeat its first point, as the triangle AB 200 below shows.
        const int least = object.kind == GroundObject::POINT ? 1 : object.kind == GroundObject::LINE ? 2 : 3;
        QVERIFY(object.parts.first().size() >= least);
    }
    for (const QString& layer : SampleGround::legendLayers())
        QVERIFY(!ground.objects(layer).isEmpty());
}

void TestSampleGround::everyAddressNamesAStreetOfTheGround()
{
    QStringList streets;
    for (const GroundObject& street : SampleGround::initial().objects(SampleGround::STREETS))
        streets << street.name;
    for (const GroundObject& school : SampleGround::initial().objects(SampleGround::SCHOOLS)) {
        const QString address = school.attributes.value("ADRESSE");
        // A school without an address has nothing to match and is passed over.
        if (address.isEmpty())
            continue;
        // The name may stand anywhere in the address and in other case. An empty street name would
        // match any address, since contains() finds the empty string everywhere.
        const bool named = std::any_of(streets.cbegin(), streets.cend(), [&](const QString& street) {
            return address.contains(street, Qt::CaseInsensitive);
        });
        QVERIFY2(named, qPrintable(address));
    }
}

void TestSampleGround::changesGrowTheVersionAndLeaveTheInitialGround()
{
    SampleGround ground = SampleGround::initial();
    quint64 version = ground.version();
    // One parcel is added and another removed below, so the count must be back at this value at
    // the end.
    const qsizetype parcels = ground.objects(SampleGround::PARCELS).size();

    // The empty id leaves the choice of one to add(). The braces hold a single part with three
    // corners.
    GroundObject added{SampleGround::PARCELS, QString(), QStringLiteral("AB 200"), GroundObject::POLYGON,
                       {{{653000, 6862000}, {653100, 6862000}, {653100, 6862100}}}, {}};
    const QString id = ground.add(added);
    QVERIFY(!id.isEmpty());
    QVERIFY(ground.version() > version);
    version = ground.version();
    // An id in use is refused.
    added.id = id;
    QCOMPARE(ground.add(added), QString());
    QCOMPARE(ground.version(), version);

    // A changed copy goes back whole through replace(); layer and id stay the same, so it lands on
    // school 12.
    GroundObject moved = ground.object(SampleGround::SCHOOLS, "12").value();
    moved.parts = {{QPointF(655000, 6863000)}};
    QVERIFY(ground.replace(moved));
    QVERIFY(ground.version() > version);
    version = ground.version();
    QVERIFY(ground.setAttributes(SampleGround::SCHOOLS, "12", {{"EFFECTIF", "230"}}));
    QCOMPARE(ground.object(SampleGround::SCHOOLS, "12")->attributes.value("EFFECTIF"), QStringLiteral("230"));
    // NOM was not among the attributes given, so finding it here shows that setAttributes() merges
    // and does not replace the whole set.
    QCOMPARE(ground.object(SampleGround::SCHOOLS, "12")->attributes.value("NOM"), QStringLiteral("École Jules Ferry"));
    QVERIFY(ground.version() > version);
    QVERIFY(ground.remove(SampleGround::PARCELS, "2"));
    QVERIFY(!ground.remove(SampleGround::PARCELS, "2"));
    GroundObject gone;
    gone.layer = SampleGround::PARCELS;
    gone.id = QStringLiteral("2");
    // Neither replace() nor setAttributes() brings a removed object back; both answer false.
    QVERIFY(!ground.replace(gone));
    QVERIFY(!ground.setAttributes(SampleGround::PARCELS, "2", {{"NUMERO", "x"}}));
    QCOMPARE(ground.objects(SampleGround::PARCELS).size(), parcels);

    const SampleGround& initial = SampleGround::initial();
    QCOMPARE(initial.version(), quint64(0));
    // In the copy, school 12 has moved and its EFFECTIF is 230; the shared ground must still give
    // the old point and 212.
    QCOMPARE(initial.object(SampleGround::SCHOOLS, "12")->centre(), QPointF(651200, 6861500));
    QCOMPARE(initial.object(SampleGround::SCHOOLS, "12")->attributes.value("EFFECTIF"), QStringLiteral("212"));
    QVERIFY(initial.object(SampleGround::PARCELS, "2"));
}

void TestSampleGround::aServerKeepsItsOwnCopy()
{
    FakeServer first;
    FakeServer second;
    QVERIFY(first.ground().remove(SampleGround::SCHOOLS, "13"));
    QVERIFY(!first.ground().object(SampleGround::SCHOOLS, "13"));
    QVERIFY(second.ground().object(SampleGround::SCHOOLS, "13"));
    QVERIFY(SampleGround::initial().object(SampleGround::SCHOOLS, "13"));
}

// Runs on a QCoreApplication, so no display is needed. A case with widgets would need another main
// macro.
QTEST_GUILESS_MAIN(TestSampleGround)
#include "tst_SampleGround.moc"
