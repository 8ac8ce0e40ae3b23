/*
 * Edits the sample layer only through events sent to the map, then checks the one command that
 * validation sends. The fixture holds the map, the edit manager and the fake server; init() adds
 * the canvas, factory and registry that the manager needs to show pins. The test removes parcel 2
 * by dragging one of its pins, builds a new parcel from three holds, and compares the sent text
 * with both actions. The helpers hold() and release() stand for the finger, and their events are
 * handled before they return.
 */
#include "ModifGeomFixture.h"

#include "app/login/LoginManager.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "storage/sql/ConnectionPool.h"

#include <QtTest>

namespace {
const QString LAYER = FakeEditableLayer::LAYER_NAME;
}

// An online edit of the sample's editable layer worked through its vertex
// pins alone, then validated: what the pins did is what the server is sent.
class tst_ModifGeomDrawing : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_fx = std::make_unique<OnlineModifGeomFixture>();
        QVERIFY(m_fx->listening);
        // As the installer gives the application's register to the map manager.
        m_fx->mapManager.setCommandManager(&m_fx->commands);
        m_registry = std::make_unique<MultiMarkerManager>();
        m_registry->setMapManager(&m_fx->mapManager);
        // The scene takes the canvas over at addItem(), which is why a plain pointer is kept and
        // cleanup() does not delete it.
        m_markers = new OverlayCanvas();
        m_fx->scene.addItem(m_markers);
        m_markers->setSize(400, 600);
        m_factory = std::make_unique<MarkerManagerFactory>();
        m_factory->setMarkersContainer(m_markers);
        m_fx->manager->setMarkerManagerFactory(m_factory.get());
        m_fx->manager->setMultiMarkerManager(m_registry.get());
    }
    void cleanup()
    {
        // The order matters: the manager lets go of the registry while both exist, then the
        // fixture goes before the registry and the factory, which its manager was given as plain
        // pointers.
        m_fx->manager->setMultiMarkerManager(nullptr);
        m_fx.reset();
        m_registry.reset();
        m_factory.reset();
    }

    void polygonDrawnAndParcelDeletedByThePinsAreSentAtValidation()
    {
        ModifGeomFixture::request(ModifGeomFixture::editEntry(LAYER, {1}));
        QVERIFY(QTest::qWaitFor([this] { return m_fx->manager->isEditing(); }, 5000));
        ModifGeomMarkerManager* pins = m_fx->manager->modifGeomMarkerManager();
        QVERIFY(pins);

        // A pin of parcel 2 that stands alone, dropped in the delete zone: the whole parcel goes.
        IMarkerPtr parcelPin;
        // There is no break, so the last visible pin of the parcel is kept. The underscore in the
        // prefix keeps a feature numbered 20 from passing for feature 2.
        for (const IMarkerPtr& m : pins->displayedMarkers())
            if (m->isVisible() && m->uniqueId().startsWith(QLatin1String("2_")))
                parcelPin = m;
        QVERIFY(parcelPin);
        QVERIFY(hold(QPointF(parcelPin->startX(), parcelPin->startY())));
        QCOMPARE(pins->editionMarkerReference(), parcelPin);
        release(QPointF(parcelPin->startX(), 20));
        SimpleConfirmPopUp* question = pins->removalPopUp();
        QVERIFY(question);
        // The right button is the one that confirms a removal, whereas in the validation report
        // below the left button confirms. The feature is gone as soon as click() returns.
        question->rightButton()->click();
        QVERIFY(!m_fx->feature(2));
        for (const IMarkerPtr& m : pins->getMarkers())
            QVERIFY(!m->uniqueId().startsWith(QLatin1String("2_")));

        // Three holds away from the pins build the new parcel.
        const QList<QPointF> corners{{150, 250}, {300, 250}, {220, 150}};
        QList<QPointF> expected;
        for (const QPointF& corner : corners) {
            QVERIFY(hold(corner));
            // The expected vertex comes from the same conversion that hold() uses, so the test
            // does not depend on the map's extent.
            expected << *m_fx->map->convertViewToSys(corner);
        }
        QCOMPARE(pins->addedMarkers().size(), 3);

        ModifGeomFixture::pressValidate(LAYER);
        ModifGeomReportPopUp* report = m_fx->manager->reportPopUp();
        QVERIFY(report);
        report->leftButton()->click();
        QVERIFY(QTest::qWaitFor([this] { return m_fx->events.contains(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED); },
                                5000));
        const QList<FakeRequest> sent = m_fx->server.commands("EditionTool");
        // The removal and the new parcel travel in a single command.
        QCOMPARE(sent.size(), 1);
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(sent.first());
        QCOMPARE(items.value("DELETED"), QString("2_0"));
        QList<FakeEditableLayer::Item> added;
        QVERIFY(FakeEditableLayer::parseGeometryText(items.value("ADDED"), &added));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().shape.type, FakeEditableLayer::POLYGON);
        QList<QPointF> vertices = added.first().shape.points;
        // A ring may be written closed.
        if (vertices.size() == 4 && vertices.first() == vertices.last())
            vertices.removeLast();
        QCOMPARE(vertices.size(), 3);
        // Vertices are compared index by index, so the parcel must keep the order in which its
        // corners were held.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(qAbs(vertices[i].x() - expected[i].x()) < 1e-6);
            QVERIFY(qAbs(vertices[i].y() - expected[i].y()) < 1e-6);
        }
    }

private:
    // Returns true when a listener prevented the event's default action, which is how the test
    // knows that the hold was taken up by the edit. The pixel is converted first because the event
    // carries a map position.
    bool hold(QPointF pixel)
    {
        MapEvent event(MapEvent::ON_CLICK_MAP_INFO, {*m_fx->map->convertViewToSys(pixel), 10.0});
        m_fx->map->dispatchEvent(event);
        return event.isDefaultPrevented();
    }
    // The finger moved there and lifted, as relayed by the map without touch points.
    void release(QPointF pixel)
    {
        MapInputEvent move(MapInputEvent::MOUSE_MOVE, pixel);
        m_fx->map->dispatchEvent(move);
        MapInputEvent up(MapInputEvent::MOUSE_UP, pixel);
        m_fx->map->dispatchEvent(up);
    }

    std::unique_ptr<OnlineModifGeomFixture> m_fx;
    std::unique_ptr<MultiMarkerManager> m_registry;
    std::unique_ptr<MarkerManagerFactory> m_factory;
    OverlayCanvas* m_markers = nullptr;
};

QTEST_MAIN(tst_ModifGeomDrawing)
#include "tst_ModifGeomDrawing.moc"
