/*
 * Replays two NMEA sentences through Qt's NMEA source and checks what QtPositionSource passes on:
 * coordinates in decimal degrees, and -1 as accuracy when the sentence gives none. Permission is
 * asked first, then readings come asynchronously to the subscribed callback until unsubscribe().
 */
#include "search/position/QtPositionSource.h"

#include <QBuffer>
#include <QNmeaPositionInfoSource>
#include <QtTest>

#include <memory>

namespace {

// One RMC sentence at that time of day with its checksum.
QByteArray rmc(const char* time, const char* lat, const char* lon)
{
    const QByteArray body = QByteArray("GPRMC,") + time + ",A," + lat + ",N," + lon + ",E,0.0,0.0,281226,,,A";
    // The checksum is the XOR of the characters between '$' and '*', so body holds neither; it is
    // padded to two hex digits, 0x0A giving "0A".
    char sum = 0;
    for (char c : body)
        sum ^= c;
    return '$' + body + '*' + QByteArray::number(quint8(sum), 16).rightJustified(2, '0').toUpper() + "\r\n";
}

} // namespace

// QtPositioning's readings reach the geolocation manager as ours: here the
// NMEA source replays a recorded track.
class tst_QtPositionSource : public QObject {
    Q_OBJECT

private slots:
    void aRecordedNmeaTrackArrivesAsReadingsWithoutAccuracy()
    {
        QBuffer track;
        // The times lie a tenth of a second apart, and simulation mode replays them at that pace.
        track.setData(rmc("123519.00", "4851.396", "00221.132") + rmc("123519.10", "4851.420", "00221.132"));
        QVERIFY(track.open(QIODevice::ReadOnly));
        auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
        nmea->setDevice(&track);
        QtPositionSource source(nmea);
        QVERIFY(source.description().startsWith(QStringLiteral("QtPositioning: ")));

        bool granted = false;
        source.requestPermission([&granted](bool answer) { granted = answer; });
        QVERIFY(granted);
        QList<PositionReading> readings;
        source.subscribe(0, [&readings](const PositionReading& r) { readings << r; });
        QVERIFY(QTest::qWaitFor([&] { return readings.size() == 2; }, 5000));
        // NMEA packs degrees and minutes together: 4851.396 is 48 degrees 51.396 minutes, 48 +
        // 51.396 / 60 = 48.8566.
        QVERIFY(qAbs(readings.first().latitude - 48.8566) < 1e-6);
        QVERIFY(qAbs(readings.first().longitude - 2.3522) < 1e-6);
        QVERIFY(qAbs(readings.last().latitude - 48.857) < 1e-6);
        // RMC carries no precision: no accuracy, so no circle.
        QCOMPARE(readings.first().horizontalAccuracy, -1.0);

        source.unsubscribe();
        QTest::qWait(50);
        QCOMPARE(readings.size(), 2);
    }
};

QTEST_MAIN(tst_QtPositionSource)
#include "tst_QtPositionSource.moc"
