/*
 * Checks the option set of a map type: the defaults a new set starts with, how constructor and
 * merge entries combine with them, and the text form. The text form matters most, since it must
 * mask the API key and leave out the initial features while still showing the other values.
 */
#include "mapcore/geo/MapExtent.h"
#include "mapcore/layers/MapTypeOptions.h"

#include <QtTest>

class TestMapTypeOptions : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void constructorEntriesReplaceDefaults();
    void mergeReturnsSameOptions();
    void textForm();
};

void TestMapTypeOptions::defaults()
{
    const MapTypeOptions options;
    QCOMPARE(options.size(), 4);
    QCOMPARE(options.getValue(MapTypeOptions::ZOOMMAX).toInt(), 20);
    QCOMPARE(options.getValue(MapTypeOptions::PORT).toInt(), 1200);
    QCOMPARE(options.getValue(MapTypeOptions::IMAGEFORMAT).toString(), QStringLiteral("image/png"));
    // The generated id differs between sets, so only its form is checked: an underscore followed
    // by a whole number from 0 up to, but not including, MAPID_RANGE.
    const QString id = options.getValue(MapTypeOptions::MAPID).toString();
    QVERIFY(id.startsWith(u'_'));
    bool ok = false;
    const int number = id.mid(1).toInt(&ok);
    QVERIFY(ok && number >= 0 && number < MapTypeOptions::MAPID_RANGE);
    // An option that was not set yields an invalid QVariant, which callers can tell apart from a
    // set value.
    QVERIFY(!options.getValue(MapTypeOptions::INDEX).isValid());
}

void TestMapTypeOptions::constructorEntriesReplaceDefaults()
{
    const MapTypeOptions options({{MapTypeOptions::MAPID, QStringLiteral("fond")}, {MapTypeOptions::INDEX, "BOTTOM"}});
    QCOMPARE(options.getValue(MapTypeOptions::MAPID).toString(), QStringLiteral("fond"));
    QCOMPARE(options.getValue(MapTypeOptions::INDEX).toString(), QStringLiteral("BOTTOM"));
    // MAPID replaces a default and INDEX is new, so four defaults become five entries, not six.
    QCOMPARE(options.size(), 5);
}

void TestMapTypeOptions::mergeReturnsSameOptions()
{
    MapTypeOptions options;
    MapTypeOptions& same = options.merge({{MapTypeOptions::OPACITY, 0.5}});
    // merge() changes the set in place and returns it, so calls can be chained.
    QCOMPARE(&same, &options);
    QCOMPARE(options.getValue(MapTypeOptions::OPACITY).toDouble(), 0.5);
}

void TestMapTypeOptions::textForm()
{
    MapTypeOptions options({{MapTypeOptions::MAPID, QStringLiteral("google")}});
    options.put(MapTypeOptions::GOOGLE_API_KEY, QStringLiteral("AIza-secret-key"));
    options.put(MapTypeOptions::INITIAL_FEATURES, QVariantList{QStringLiteral("feature-one")});
    options.put(MapTypeOptions::INITIALEXTENT, QVariant::fromValue(MapExtent(2, 1, 4, 3)));
    options.put(MapTypeOptions::OPACITY, 0.75);
    const QString text = options.toString();
    QVERIFY(!text.contains(QStringLiteral("AIza-secret-key")));
    QVERIFY(text.contains(QStringLiteral("***")));
    QVERIFY(!text.contains(QStringLiteral("feature-one")));
    // An extent held in a QVariant must be written in the same form as its own toString().
    QVERIFY(text.contains(QStringLiteral("north: 2, south: 1, east: 4, west: 3")));
    QVERIFY(text.contains(QStringLiteral("0.75")));
    QVERIFY(text.contains(QStringLiteral("image/png")));
    QVERIFY(text.contains(QStringLiteral("google")));
    // One value per entry but the features, joined by ",".
    MapTypeOptions plain({{MapTypeOptions::MAPID, QStringLiteral("m")}});
    // The order of entries is not promised, so values are sorted before comparing. Sorting is by
    // character, which puts 1200 before 20. The fixed MAPID keeps the generated one out of the
    // result.
    QStringList values = plain.toString().split(u',');
    values.sort();
    QCOMPARE(values, (QStringList{"1200", "20", "image/png", "m"}));
}

QTEST_APPLESS_MAIN(TestMapTypeOptions)
#include "tst_MapTypeOptions.moc"
