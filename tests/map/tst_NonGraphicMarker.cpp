/*
 * Drives logical markers through their setters and compares what the getters then report. Models
 * are built in memory with the helpers of the test support, so no server or view takes part. State
 * is the point of most checks: a marker keeps the first id it was asked for, and setting it to
 * clustered changes where its centre comes from, so the order of calls inside a test matters.
 * Tests with rows get them from the slot of the same name ending in _data.
 */
#include "MarkerTestSupport.h"

#include "map/editing/EdtionFeatureModel.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/PointGeometry.h"
#include "protocol/log/DebugLogger.h"

#include <QtTest>

// The logical marker: its id from its model or its cluster, where its
// position is read from, and its anchor.
class tst_NonGraphicMarker : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before every test function and every data row, so log checks start from an
    // empty cache.
    void init() { DebugLogger::reset(); }
    void idFollowsTheModelKind_data();
    void idFollowsTheModelKind();
    void clusterIdSortsObjectIdsNumerically_data();
    void clusterIdSortsObjectIdsNumerically();
    void idIsKeptOnceRead();
    void vertexClusterIsNamedAfterItsLayer();
    void proxResultPositionFollowsItsResultWhileASearchResultIsCopied();
    void otherModelIsRefusedAndLoggedOnlyWithoutAModel();
    void anchorIsTheMiddleOfThePinBottom_data();
    void anchorIsTheMiddleOfThePinBottom();
};

void tst_NonGraphicMarker::idFollowsTheModelKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::newRow("search result") << "search" << "Parcelles||42";
    QTest::newRow("proximity result") << "prox" << "Écoles||42";
    QTest::newRow("vertex") << "vertex" << "12_0_3";
    // The null string is deliberate: a marker without a model has a null id, not just an empty
    // one.
    QTest::newRow("no model") << "none" << QString();
}

void tst_NonGraphicMarker::idFollowsTheModelKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, id);
    NonGraphicMarker marker;
    if (kind == "search") {
        // The display name differs from the search name to show that the id takes the search name:
        // "Parcelles", then "||", then object id 42.
        auto result = searchResult("Parcelles", "42", 1, 2);
        result->setName("a display name");
        marker.setModel(result);
    } else if (kind == "prox") {
        marker.setModel(proxResult(proxSearch("Écoles"), "42", 1, 2));
    } else if (kind == "vertex") {
        // The vertex has no geometry here, yet its id comes through unchanged and its centre comes
        // from the point, x = 5.
        marker.setModel(std::make_shared<EdtionFeatureModel>(nullptr, Point::create(5, 6), 3, "12_0_3"));
        QCOMPARE(marker.centerX(), 5.0);
    }
    QCOMPARE(marker.uniqueId(), id);
    // QString's == treats null and empty as equal, so the comparison above cannot tell them apart.
    QCOMPARE(marker.uniqueId().isNull(), id.isNull());
}

void tst_NonGraphicMarker::clusterIdSortsObjectIdsNumerically_data()
{
    QTest::addColumn<QStringList>("objectIds");
    QTest::addColumn<QString>("id");
    QTest::newRow("numbers") << QStringList{"301", "12", "57"} << "P@12@57@301";
    // As text "10" would come before "2.5"; as numbers the order is -3, 2.5, 10.
    QTest::newRow("decimal and negative") << QStringList{"10", "-3", "2.5"} << "P@-3@2.5@10";
    // The first two ids tie on -1 and 0, so the third part decides: 2 before 10, where plain text
    // order would put "10" first.
    QTest::newRow("vertex ids part by part") << QStringList{"-1_0_10", "-1_0_2", "3_1_0"} << "P@-1_0_2@-1_0_10@3_1_0";
}

void tst_NonGraphicMarker::clusterIdSortsObjectIdsNumerically()
{
    QFETCH(QStringList, objectIds);
    QFETCH(QString, id);
    const auto search = proxSearch("P");
    QList<MarkerModel> members;
    for (const QString& objectId : objectIds)
        members << MarkerModel(proxResult(search, objectId, 1, 1));
    NonGraphicMarker marker;
    // Both calls come before the first read of the id, because a marker does not change its id
    // once it has been read.
    marker.setClustered(true);
    marker.setClusteredData(members);
    QCOMPARE(marker.uniqueId(), id);
    // The managers compute the same text before making the marker.
    QCOMPARE(MarkerModel::clusterUniqueId(members), id);
}

void tst_NonGraphicMarker::vertexClusterIsNamedAfterItsLayer()
{
    MapContainer map(400, 400);
    MapTypeOptions options;
    options.put(MapTypeOptions::MAPID, QStringLiteral("edit"));
    auto layer = std::make_unique<BasicVectorLayer>(&map, options);
    layer->setId(QStringLiteral("edit"));
    // Feature and geometry are not deleted here: resetting the layer further down takes the shape
    // away with it.
    auto* feature = new Feature(layer.get());
    auto* geometry = new PointGeometry(feature, {Point::create(1, 2), Point::create(3, 4)});
    const PointList points = geometry->pointsSys();
    QList<MarkerModel> members;
    for (const QString& id : {QStringLiteral("12_0_10"), QStringLiteral("12_0_2")})
        members << MarkerModel(std::make_shared<EdtionFeatureModel>(geometry, points.first(), 0, id));
    QCOMPARE(MarkerModel::clusterUniqueId(members), QStringLiteral("edit@12_0_2@12_0_10"));
    // A vertex whose shape went names no layer.
    layer.reset();
    // The layer part becomes empty but its separator stays, so the text now starts with "@".
    QCOMPARE(MarkerModel::clusterUniqueId(members), QStringLiteral("@12_0_2@12_0_10"));
}

void tst_NonGraphicMarker::idIsKeptOnceRead()
{
    NonGraphicMarker marker;
    marker.setModel(searchResult("S", "1", 1, 1));
    // This read fixes the id. Without it the cluster and the model set below would decide what the
    // last line returns.
    QCOMPARE(marker.uniqueId(), QStringLiteral("S||1"));
    marker.setClustered(true);
    marker.setClusteredData({MarkerModel(searchResult("S", "2", 1, 1))});
    marker.setModel(searchResult("S", "3", 1, 1));
    QCOMPARE(marker.uniqueId(), QStringLiteral("S||1"));
}

void tst_NonGraphicMarker::proxResultPositionFollowsItsResultWhileASearchResultIsCopied()
{
    NonGraphicMarker prox;
    const ProxSearchSRMPtr model = proxResult(proxSearch("P"), "1", 10, 20);
    prox.setModel(model);
    // The result is changed after setModel, so the marker can report 11 and 21 only by reading the
    // shared result again.
    model->srm()->setCenterX(11);
    model->srm()->setCenterY(21);
    QCOMPARE(prox.centerX(), 11.0);
    QCOMPARE(prox.centerY(), 21.0);

    NonGraphicMarker search;
    const SearchResultModelPtr result = searchResult("S", "1", 10, 20);
    search.setModel(result);
    result->setCenterX(11);
    // The result now says 11, but the marker keeps the 10 it took when the model was set.
    QCOMPARE(search.centerX(), 10.0);
    // A vertex marker is moved by its manager; a cluster reads its centre.
    search.setCenterX(15);
    QCOMPARE(search.centerX(), 15.0);
    search.setClustered(true);
    search.setClusterCenterX(30);
    // Once clustered, the marker answers with the cluster centre 30 instead of the 15 set just
    // before.
    QCOMPARE(search.centerX(), 30.0);
}

void tst_NonGraphicMarker::otherModelIsRefusedAndLoggedOnlyWithoutAModel()
{
    NonGraphicMarker marker;
    marker.setModel(MarkerModel());
    QCOMPARE(DebugLogger::cacheLog().back().message(), NonGraphicMarker::CAST_ERROR);
    // Counted after the first refusal, so that the second one, made while a model is held, can be
    // shown to add no message.
    const std::size_t logged = DebugLogger::cacheLog().size();
    marker.setModel(searchResult("S", "1", 1, 1));
    marker.setModel(MarkerModel());
    QCOMPARE(DebugLogger::cacheLog().size(), logged);
    // The refused empty model has not replaced the earlier one.
    QCOMPARE(marker.model().searchResult()->champGeo(), QStringLiteral("1"));
}

void tst_NonGraphicMarker::anchorIsTheMiddleOfThePinBottom_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QPointF>("offset");
    // The x offset is half the width, 20 / 2 = 10, and the y offset is the full height, 40.
    QTest::newRow("pin") << 20.0 << 40.0 << QPointF(10, 40);
    QTest::newRow("no size") << 0.0 << 0.0 << QPointF(0, 0);
}

void tst_NonGraphicMarker::anchorIsTheMiddleOfThePinBottom()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QPointF, offset);
    NonGraphicMarker marker;
    marker.setWidth(width);
    marker.setHeight(height);
    QCOMPARE(QPointF(marker.offsetX(), marker.offsetY()), offset);
}

// The Q_OBJECT class is declared in this source file, so its meta-object code has to be included
// after it.
QTEST_MAIN(tst_NonGraphicMarker)
#include "tst_NonGraphicMarker.moc"
