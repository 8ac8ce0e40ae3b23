/*
 * Checks HashMap through its public calls: which keys count as equal, what the reset and clear
 * calls leave behind, and what happens to an entry whose QObject key is destroyed. Each test
 * builds its own map, so no state passes between tests. The last test runs once per row of its
 * data slot and checks the map against a plain QHash that receives the same text-key insertions
 * and removals.
 */
#include "protocol/util/HashMap.h"

#include <QtTest>

#include <memory>

// QtTest runs the private slots in declaration order. The slot ending in _data is not a test
// itself; it supplies the rows for the slot with the same name before the suffix.
class TestHashMap : public QObject {
    Q_OBJECT
private slots:
    void keysOfEveryKind();
    void resetKeepsKeysClearDrops();
    void exceptOperations();
    void getKeyGivesKeyAsText();
    void putAllAndEntries();
    void weakObjectKeyVanishes();
    void strongObjectKeyStays();
    void everyKeyFoundThroughRemovalsAndGrowth_data();
    void everyKeyFoundThroughRemovalsAndGrowth();
};

void TestHashMap::keysOfEveryKind()
{
    HashMap map;
    // Declared after the map, so both objects are destroyed before it, and the map's destructor
    // runs when the key of the remaining entry is already gone.
    QObject a, b;
    map.put("5", "text");
    map.put(5, "int");
    map.put(QVariant::fromValue(&a), "a");
    map.put(QVariant::fromValue(&b), "b");
    // The text "5" and the number 5 are two entries, and each object is its own key: 2 + 2 = 4.
    QCOMPARE(map.size(), 4);
    // One number whatever its C++ type; a text is another key.
    QCOMPARE(map.getValue(5.0).toString(), QString("int"));
    QCOMPARE(map.getValue(qint64(5)).toString(), QString("int"));
    QCOMPARE(map.getValue("5").toString(), QString("text"));
    QCOMPARE(map.getValue(QVariant::fromValue(&b)).toString(), QString("b"));
    QVERIFY(!map.getValue("missing").isValid());

    // Putting an existing key replaces its value in place, so the size stays 4.
    map.put(5, "replaced");
    QCOMPARE(map.size(), 4);
    QCOMPARE(map.getValue(5).toString(), QString("replaced"));
    map.remove(QVariant::fromValue(&a));
    QVERIFY(!map.containsKey(QVariant::fromValue(&a)));
    QCOMPARE(map.size(), 3);
    QVERIFY(map.containsValue("b"));
    // 5 is still a key here but no longer a value of any kind; the search must look at values
    // only.
    QVERIFY(!map.containsValue(5));
}

void TestHashMap::resetKeepsKeysClearDrops()
{
    HashMap map;
    map.put("a", 1);
    map.put("b", 2);
    map.reset();
    QCOMPARE(map.size(), 2);
    QVERIFY(map.containsKey("a"));
    // A reset entry keeps its key with an invalid QVariant as value, so getValue() alone cannot
    // tell it from a missing key; containsKey() can.
    QVERIFY(!map.getValue("a").isValid());
    QVERIFY(!map.isEmpty());
    map.clear();
    QCOMPARE(map.size(), 0);
    QVERIFY(map.isEmpty());
}

void TestHashMap::exceptOperations()
{
    HashMap map;
    map.put("a", 1);
    map.put("b", 2);
    map.put("c", 3);
    // Both calls spare the named key. This one blanks the values of "a" and "c" but keeps their
    // keys, so the size is still 3; clearAllExcept() then removes those entries.
    map.resetAllExcept("b");
    QCOMPARE(map.getValue("b").toInt(), 2);
    QVERIFY(!map.getValue("a").isValid());
    QCOMPARE(map.size(), 3);
    map.clearAllExcept("b");
    QCOMPARE(map.getKeys(), QVariantList{"b"});
    // With no entry under the given key, nothing is spared and the map ends up empty.
    map.clearAllExcept("nobody");
    QVERIFY(map.isEmpty());
}

void TestHashMap::getKeyGivesKeyAsText()
{
    HashMap map;
    map.put(5, "five");
    map.put(2.5, "half");
    map.put("k", "kay");
    // Looks up in reverse, from value to key. The key comes back as text whatever its type, so the
    // number 5 gives "5"; an unknown value gives a null string.
    QCOMPARE(map.getKey("five"), QString("5"));
    QCOMPARE(map.getKey("half"), QString("2.5"));
    QCOMPARE(map.getKey("kay"), QString("k"));
    QVERIFY(map.getKey("nothing").isNull());
}

void TestHashMap::putAllAndEntries()
{
    HashMap map;
    // A null source adds nothing and must not fail.
    map.putAll(nullptr);
    QVERIFY(map.isEmpty());
    map.putAll(QVariantMap{{"x", 1}, {"y", 2}});
    map.putEntry(HashMapEntry("z", 3));
    const QVariantList keys = map.getKeys();
    const QVariantList values = map.getValues();
    const QList<HashMapEntry> entries = map.getEntries();
    QCOMPARE(keys.size(), 3);
    // The three listings walk the map in one order.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(entries[i].key(), keys[i]);
        QCOMPARE(entries[i].value(), values[i]);
        QCOMPARE(map.getValue(keys[i]), values[i]);
    }
    // Listings are copies: changing the map while walking them is safe.
    for (const QVariant& k : keys)
        map.remove(k);
    QVERIFY(map.isEmpty());
}

void TestHashMap::weakObjectKeyVanishes()
{
    HashMap map;
    auto key = std::make_unique<QObject>();
    map.put(QVariant::fromValue(key.get()), "value");
    map.put("text", "stays");
    QCOMPARE(map.size(), 2);
    // Destroying the object is enough to drop its entry: the size falls from 2 to 1 with no call
    // to remove(), and the text key is untouched.
    key.reset();
    QCOMPARE(map.size(), 1);
    QVERIFY(!map.containsValue("value"));
    // A new object, possibly at the old address, starts without an entry.
    auto other = std::make_unique<QObject>();
    QVERIFY(!map.containsKey(QVariant::fromValue(other.get())));
}

void TestHashMap::strongObjectKeyStays()
{
    // Passing false turns off the dropping of entries with dead keys. Only size and value are
    // checked afterwards, because the stored key refers to a destroyed object.
    HashMap map(false);
    auto key = std::make_unique<QObject>();
    map.put(QVariant::fromValue(key.get()), "value");
    key.reset();
    QCOMPARE(map.size(), 1);
    QVERIFY(map.containsValue("value"));
}

void TestHashMap::everyKeyFoundThroughRemovalsAndGrowth_data()
{
    // Counts the text keys only. The map grows larger than the row's number, since object keys and
    // one number key are added too.
    QTest::addColumn<int>("count");
    for (const int n : {3, 16, 17, 18, 40, 300})
        QTest::newRow(qPrintable(QString::number(n) + " entries")) << n;
}

// Small maps are searched in order and large ones through an index: every
// key must be found the same way below, at and above the size where the way
// changes, while entries are removed, die or are put back.
void TestHashMap::everyKeyFoundThroughRemovalsAndGrowth()
{
    QFETCH(int, count);
    HashMap map;
    // Owns the object keys; clearing the vector destroys them all at once while the map still
    // holds their entries.
    std::vector<std::unique_ptr<QObject>> objects;
    QHash<QString, int> expected;
    for (int i = 0; i < count; ++i) {
        map.put(QStringLiteral("k%1").arg(i), i);
        expected.insert(QStringLiteral("k%1").arg(i), i);
        if (i % 5 == 0) {
            objects.push_back(std::make_unique<QObject>());
            map.put(QVariant::fromValue(objects.back().get()), -i);
        }
    }
    map.put(1.5, "number");
    // For 16 text keys, objects are made at 0, 5, 10 and 15, so the size is 16 + 4 + 1 = 21.
    QCOMPARE(map.size(), count + int(objects.size()) + 1);

    // Every third text key goes, then the object keys die.
    for (int i = 0; i < count; i += 3) {
        map.remove(QStringLiteral("k%1").arg(i));
        expected.remove(QStringLiteral("k%1").arg(i));
    }
    objects.clear();
    // The extra one is the number key 1.5. With 16 text keys, 6 are removed, which leaves 10 + 1 =
    // 11.
    QCOMPARE(map.size(), int(expected.size()) + 1);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(map.getValue(it.key()).toInt(), it.value());
    for (int i = 0; i < count; i += 3)
        QVERIFY(!map.containsKey(QStringLiteral("k%1").arg(i)));
    QCOMPARE(map.getValue(3.0 / 2).toString(), QString("number"));

    // Put back and replaced: one entry per key, listings agree.
    for (int i = 0; i < count; ++i)
        map.put(QStringLiteral("k%1").arg(i), i * 10);
    // Keys that were removed come back and the others are replaced, so a duplicate left by an
    // earlier removal would make the size too large.
    QCOMPARE(map.size(), count + 1);
    const QVariantList keys = map.getKeys();
    const QVariantList values = map.getValues();
    QSet<QString> distinct;
    // The type name goes in front so that keys of different types with the same text would still
    // count as distinct.
    for (const QVariant& k : keys)
        distinct.insert(QString::fromLatin1(k.typeName()) + u':' + k.toString());
    QCOMPARE(distinct.size(), count + 1);
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(map.getValue(keys[i]), values[i]);
    map.clearAllExcept(QStringLiteral("k1"));
    QCOMPARE(map.size(), count > 1 ? 1 : 0);
    // Put first with 1 and later with 10, so this also shows that the second put took effect.
    QCOMPARE(map.getValue("k1").toInt(), 10);
}

QTEST_GUILESS_MAIN(TestHashMap)
#include "tst_HashMap.moc"
