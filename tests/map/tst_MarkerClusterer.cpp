// The grid that limits each seed to its neighbouring cells must give exactly
// the groups, in the order, of comparing every seed with every marker left.
#include "map/markers/MarkerClusterer.h"
#include "map/markers/NonGraphicMarker.h"

#include <QTest>

#include <random>

namespace {

// Keeps the order of the anchors, which matters because the earliest marker still left becomes the
// next seed.
IMarkerList markersAt(const QList<QPointF>& anchors)
{
    IMarkerList markers;
    for (const QPointF& at : anchors) {
        auto marker = std::make_shared<NonGraphicMarker>();
        marker->setStartX(at.x());
        marker->setStartY(at.y());
        markers.append(marker);
    }
    return markers;
}

// Every seed against every marker left, the others tried from last to first.
QList<IMarkerList> byPairs(const IMarkerList& markers)
{
    QList<IMarkerList> groups;
    IMarkerList left = markers;
    while (!left.isEmpty()) {
        // Taking seeds from the front makes the groups come out in the order of their first
        // markers.
        const IMarkerPtr seed = left.takeFirst();
        IMarkerList group{seed};
        for (qsizetype k = left.size() - 1; k >= 0; --k) {
            // The cast cuts the fraction toward zero before squaring, and the constant is compared
            // with the squared distance. So 50.9 becomes 50 and its 2500 joins, while 51 gives
            // 2601 and stays apart.
            const qint64 dx = static_cast<qint64>(seed->startX() - left[k]->startX());
            const qint64 dy = static_cast<qint64>(seed->startY() - left[k]->startY());
            if (dx * dx + dy * dy < MarkerClusterer::DEFAULT_CLUSTER_RADIUS)
                group.append(left[k]);
        }
        // Removal waits until the scan is over, so that the index k stays valid. The seed is in
        // the group too, but it has already left the list, so removing it does nothing.
        for (const IMarkerPtr& joined : group)
            left.removeOne(joined);
        groups.append(group);
    }
    return groups;
}

} // namespace

class TestMarkerClusterer : public QObject {
    Q_OBJECT

private slots:
    void sameGroupsAsComparingEveryPair_data()
    {
        QTest::addColumn<QList<QPointF>>("anchors");
        // A fixed seed repeats the same scatter on each run, so a failing group number can be
        // looked into again.
        std::mt19937 rng(5);
        const auto scatter = [&rng](int count, double width, double height) {
            std::uniform_real_distribution<double> x(0, width), y(0, height);
            QList<QPointF> points;
            for (int i = 0; i < count; ++i)
                points.append(QPointF(x(rng), y(rng)));
            return points;
        };
        QTest::newRow("dense screen") << scatter(3000, 1080, 1920);
        QTest::newRow("sparse screen") << scatter(300, 1080, 1920);
        QTest::newRow("chains across cell edges") << [] {
            QList<QPointF> points;
            for (int i = 0; i < 40; ++i)
                points.append(QPointF(50.5 * i, 51.0 * (i % 3)));
            return points;
        }();
        // 51 px apart never joins, 50.9 px does; negative anchors round toward zero.
        QTest::newRow("radius edges") << QList<QPointF>{{0, 0},     {51, 0},   {-50.9, 0}, {0, -51},
                                                        {0, 50.99}, {36, 36},  {-36, -35}, {102, 0}};
        // With no distance between them all twenty form one group: the first marker, then the
        // others from last to first.
        QTest::newRow("one spot") << QList<QPointF>(20, QPointF(7, 7));
        // Two pairs are expected, 0 with 10 and 1e9 with 1e9 + 20. Squaring a difference of 1e9
        // gives 1e18, and the sum of two such squares still fits in 64 bits.
        QTest::newRow("spread far beyond a screen") << QList<QPointF>{{0, 0}, {1e9, 1e9}, {10, 10}, {1e9 + 20, 1e9}};
    }

    void sameGroupsAsComparingEveryPair()
    {
        QFETCH(QList<QPointF>, anchors);
        // Both groupings work on the same marker objects, so comparing the lists compares pointers
        // and their order, not just positions.
        const IMarkerList markers = markersAt(anchors);
        MarkerClusterer clusterer;
        clusterer.setMarkers(markers);
        const QList<IMarkerList> groups = clusterer.clusters();
        const QList<IMarkerList> expected = byPairs(markers);
        // Equal sizes are required first, which keeps the index into the expected groups in range
        // below.
        QCOMPARE(groups.size(), expected.size());
        for (qsizetype i = 0; i < groups.size(); ++i)
            QVERIFY2(groups[i] == expected[i], qPrintable(QStringLiteral("group %1").arg(i)));
    }
};

QTEST_GUILESS_MAIN(TestMarkerClusterer)
#include "tst_MarkerClusterer.moc"
