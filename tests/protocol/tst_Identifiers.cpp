/*
 * Tests three small helpers: the shape and uniqueness of generated ids, lookups in an Enum
 * subclass, and the platform queries. LayerChange is a sample subclass that exists for the
 * lookups; its constants are static objects, and the lookups hand back pointers to them. The tests
 * are independent and can run in any order.
 */
#include "protocol/util/Enum.h"
#include "protocol/util/Guid.h"
#include "protocol/util/MobileUtils.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

namespace {

class LayerChange : public Enum {
public:
    static const LayerChange UNDEF;
    static const LayerChange GEOMETRY;
    // Pairs each name with the address of its constant. Taking an address does not need the
    // constant to be constructed yet, and a new constant must be added here to be listed.
    static const QList<Enum::Constant>& enumConstants()
    {
        static const QList<Enum::Constant> list = {{"UNDEF", &UNDEF}, {"GEOMETRY", &GEOMETRY}};
        return list;
    }
    explicit LayerChange(const QString& value) : Enum(value) {}

protected:
    // Returns the same list as the static function, so a call through an instance and a call
    // through the type agree.
    const QList<Enum::Constant>& constants() const override { return enumConstants(); }
};

const LayerChange LayerChange::UNDEF{"undef"};
const LayerChange LayerChange::GEOMETRY{"geometry"};

} // namespace

class TestIdentifiers : public QObject {
    Q_OBJECT
private slots:
    void guidShape();
    void enumLookups();
    void platformTests();
};

void TestIdentifiers::guidShape()
{
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{13}[0-9a-f]{19}")));
    // The clock is read before and after generation, and the first 13 digits of each id, as
    // milliseconds since the epoch, must lie within these bounds, ends included.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QStringList ids;
    for (int i = 0; i < 200; ++i)
        ids.append(Guid::GetGuid());
    ids.append(Guid().toString());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QSet<QString> distinct;
    for (const QString& id : ids) {
        QCOMPARE(id.size(), 32);
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
        const qint64 time = id.left(13).toLongLong();
        QVERIFY(time >= before && time <= after);
        distinct.insert(id);
    }
    // Many ids can share a millisecond, so the 19 characters after the time have to keep them
    // apart.
    QCOMPARE(distinct.size(), ids.size());
    // The random part uses every digit, not only a few.
    QSet<QChar> digits;
    for (const QString& id : ids)
        for (QChar c : id.mid(13))
            digits.insert(c);
    // 201 ids with 19 characters each give 3819 samples, so an evenly drawn hex digit has
    // practically no chance of being absent.
    QCOMPARE(digits.size(), 16);
}

void TestIdentifiers::enumLookups()
{
    // Compares addresses: the lookup must return the constant itself, not an equal copy.
    QCOMPARE(Enum::getFromValue<LayerChange>("geometry"), &LayerChange::GEOMETRY);
    QVERIFY(Enum::getFromValue<LayerChange>("nothing") == nullptr);
    QVERIFY(!Enum::isValid<LayerChange>("nothing"));
    QVERIFY(Enum::isValid<LayerChange>("undef"));
    QCOMPARE(LayerChange::GEOMETRY.name(), QString("GEOMETRY"));
    QCOMPARE(LayerChange::GEOMETRY.toString(), QString("geometry"));
    // The name comes from the value, also for an instance made elsewhere.
    QCOMPARE(LayerChange("undef").name(), QString("UNDEF"));
    QVERIFY(LayerChange("other").name().isNull());
    // A plain Enum has no list of constants, so it has no name even when its value matches one in
    // LayerChange.
    QVERIFY(Enum("geometry").name().isNull());
    QVERIFY(LayerChange("geometry") == LayerChange::GEOMETRY);
    // Equal text is not enough for equality; the class counts as well.
    QVERIFY(!(Enum("geometry") == LayerChange::GEOMETRY));
    QCOMPARE(Enum::values<LayerChange>(), (QList<const LayerChange*>{&LayerChange::UNDEF, &LayerChange::GEOMETRY}));
}

void TestIdentifiers::platformTests()
{
    // Stands outside the conditionals, so true is expected on every platform, whereas the other
    // two answers follow the build target.
    QVERIFY(MobileUtils::isAndroid());
#if defined(Q_OS_IOS)
    QVERIFY(MobileUtils::isIOS());
#else
    QVERIFY(!MobileUtils::isIOS());
#endif
#if defined(Q_OS_WIN)
    QVERIFY(MobileUtils::isWindows());
#else
    QVERIFY(!MobileUtils::isWindows());
#endif
}

QTEST_GUILESS_MAIN(TestIdentifiers)
#include "tst_Identifiers.moc"
