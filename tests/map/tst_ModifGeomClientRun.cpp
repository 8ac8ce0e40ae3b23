/*
 * Runs the client against a fake server and checks that a polygon drawn by the user ends up where
 * it was drawn, either in the command sent to the server or in the queue of pending edits. Each
 * test starts from a run that init() has brought to the map, then draws with the inherited helpers
 * and validates from the screen. Results are read from three places: the edit layer on the map,
 * the commands the server recorded and the stored editions. The connection pool type is static
 * state shared by the tests, so it is put back to online around each one.
 */
#include "../app/TempStorage.h"
#include "EditClientRunTest.h"

#include "app/menu/MenuItem.h"
#include "app/menu/MenuOrvikEvent.h"
#include "app/shell/UrlMonitor.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/Point.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include "FakeCommandAnswers.h"
#include "FakeEditableLayer.h"
#include "FakeMapImages.h"
#include "FakeServer.h"

#include <QLineF>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

namespace {

// The same vertices within a map unit, a closing repeat of the first aside.
bool sameVertices(QList<QPointF> points, const QList<QPointF>& expected)
{
    const auto near = [](const QPointF& a, const QPointF& b) { return QLineF(a, b).length() < 1; };
    // A ring written A, B, C, A is reduced to A, B, C. The size test comes first because first()
    // and last() need a filled list, and because a single point would match itself and be dropped.
    if (points.size() > 1 && near(points.first(), points.last()))
        points.removeLast();
    if (points.size() != expected.size())
        return false;
    // Order and starting vertex do not count, so a ring that runs the other way round still
    // matches. With equal sizes and vertices well apart, finding every expected point also rules
    // out a stray one.
    for (const QPointF& p : expected)
        if (std::none_of(points.cbegin(), points.cend(), [&](const QPointF& q) { return near(p, q); }))
            return false;
    return true;
}

// Only the first geometry is read. A feature without geometry gives an empty list, which can never
// match the triangle.
QList<QPointF> pointsOf(const Feature* feature)
{
    QList<QPointF> out;
    if (!feature->geometries().isEmpty())
        for (const PointPtr& p : feature->geometries().first()->pointsSys())
            out << QPointF(p->x, p->y);
    return out;
}

}

// The running client with the sample application: the user draws a polygon
// on the editable layer and validates it from the map screen, online (where a
// refused validation can be sent again) and offline.
class tst_ModifGeomClientRun : public EditClientRunTest {
    Q_OBJECT

    MapContainer* map() const { return m_run->mapManager()->mapContainer(); }
    // The shape of the edit layer with the triangle's vertices.
    bool editLayerHasTheTriangle() const
    {
        // The cast gives null for a missing layer as well as for one of another class, so the
        // method can be polled while the layer is still loading.
        auto* layer = dynamic_cast<DrawVectorLayer*>(map()->layerManager()->getLayerById(LAYER));
        if (!layer)
            return false;
        const QList<Feature*> features = layer->getFeatures();
        return std::any_of(features.cbegin(), features.cend(),
                           [](const Feature* f) { return sameVertices(pointsOf(f), TRIANGLE); });
    }

private slots:
    void init()
    {
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        setUpRun(false);
        runToMap();
        RequestManager::getInstance()->setResendDelays(5, 5);
    }
    void cleanup()
    {
        tearDownRun();
        // Qt Test calls cleanup() after a failed test too, so an offline test that stops halfway
        // does not leave the next one offline.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    }

    void theFirstPictureGivesTheMapTheViewsProportions()
    {
        const MapExtent e = map()->getExtent();
        // Map units per pixel must agree on both axes to one part in a million. For instance 4000
        // units over 400 pixels is 10 per pixel, so 600 pixels of height must cover 6000 units.
        QVERIFY(qAbs(e.width() / map()->mapWidth() - e.height() / map()->mapHeight())
                < 1e-6 * e.width() / map()->mapWidth());
        // Both conversions then agree: a place and a pixel make the round trip.
        const QPointF place(651600, 6861200);
        const QPointF back = *map()->convertViewToSys(map()->convertSysToView(place));
        QVERIFY2(QLineF(back, place).length() < 0.01, qPrintable(QString::number(QLineF(back, place).length())));
        const QPointF pixel(120, 300);
        QVERIFY(QLineF(*map()->convertSysToView(map()->convertViewToSys(pixel)), pixel).length() < 0.01);
    }

    void aPolygonDrawnOnlineReachesTheServerOnceTheRefusalIsSentAgain()
    {
        QVERIFY(startEdit());
        QCOMPARE(edits()->modifGeomMarkerManager()->getMarkers().size(), 8);
        QVERIFY(drawTriangle());
        QVERIFY(editLayerHasTheTriangle());

        // One fault only: the first validation is refused and the second, sent below without
        // drawing again, goes through.
        m_server->failCommand("EditionTool", FakeFault::error(12), 1);
        QVERIFY(validateFromTheScreen());
        // Refused: the screen comes back to the edit with the drawn shape.
        QVERIFY(MapClientRun::waitFor([this] { return !edits()->isValidationInFlight(); }));
        QVERIFY(MapClientRun::waitFor([this] { return mapView()->currentState() == MapView::MODIFGEOM_STATE; }));
        QVERIFY(edits()->isEditing());

        QVERIFY(validateFromTheScreen());
        QVERIFY(MapClientRun::waitFor([this] { return !edits()->isEditing() && !m_run->app->isLoading(); }));
        QVERIFY(mapView()->currentState() != MapView::MODIFGEOM_STATE);
        QCOMPARE(m_server->commands("EditionTool").size(), 2);
        // The single request is the one from startEdit() above: neither the refusal nor the second
        // sending loads the layer again.
        QTRY_COMPARE(m_server->commands("EditLayer").size(), 1);

        const QHash<QString, QString> sent = FakeCommandAnswers::actionItems(m_server->commands("EditionTool").last());
        QCOMPARE(sent.value("MODIFNAME"), LAYER);
        // The new shape is numbered 3 because the sample layer already holds features 1 and 2.
        QVERIFY(sent.value("ADDED").startsWith("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@3_0@"));

        // The layer reloaded for the next edit has the triangle where it was drawn.
        QVERIFY(startEdit());
        QVERIFY(MapClientRun::waitFor([this] { return editLayerHasTheTriangle(); }));
        // A second request shows that the triangle came back in a fresh answer and was not simply
        // left on the map.
        QCOMPARE(m_server->commands("EditLayer").size(), 2);
    }

    void aPolygonDrawnOfflineIsQueuedAsAPendingEdit()
    {
        // The first edit online fills the editable-layer store.
        QVERIFY(fillTheEditableLayerStore());

        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        // Forgets the requests made while the store was filled, so that the two isEmpty() checks
        // below speak of the offline edit alone.
        m_server->clearRequests();
        QVERIFY(startEdit());
        QCOMPARE(edits()->modifGeomMarkerManager()->getMarkers().size(), 8);
        QVERIFY(drawTriangle());
        QVERIFY(validateFromTheScreen());
        // No wait is needed here, unlike online: the edit is over by the time
        // validateFromTheScreen() returns, since no answer is expected.
        QVERIFY(!edits()->isEditing());
        QVERIFY(m_server->commands("EditLayer").isEmpty());
        QVERIFY(m_server->commands("EditionTool").isEmpty());

        const QList<ModifGeomEditionPtr> editions = pendingEdits();
        QCOMPARE(editions.size(), 1);
        QCOMPARE(editions.first()->layerName(), LAYER);
        QVERIFY(editions.first()->added().contains("NOSHAPE@3_0@"));
        QCOMPARE(editions.first()->additionHash().size(), 32);
        // What the queue will send has the triangle where it was drawn.
        QList<FakeEditableLayer::Item> added;
        QVERIFY(FakeEditableLayer::parseGeometryText(editions.first()->added(), &added));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().shape.type, FakeEditableLayer::POLYGON);
        QVERIFY(sameVertices(added.first().shape.points, TRIANGLE));
    }
};

QTEST_MAIN(tst_ModifGeomClientRun)
#include "tst_ModifGeomClientRun.moc"
