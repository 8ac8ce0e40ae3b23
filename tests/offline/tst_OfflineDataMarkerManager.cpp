/*
 * Checks how geometry edits waiting in the local store become map markers, from parsing their
 * geometry text to the pixels drawn. The parsing and naming tests call only static functions,
 * though init still starts the client for them. The others add edits to the store and poll until
 * the marker manager has caught up. Markers depend on two inputs, the stored edits and the extras
 * list, and the tests await or replace these as needed. The edits share a fixed date, which keeps
 * the expected marker names constant.
 */
#include "../app/Screenshots.h"
#include "../map/SampleClientRunTest.h"

#include "app/menu/ExtrasManager.h"
#include "app/menu/ExtrasManagerEvent.h"
#include "app/menu/MenuItem.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/markers/IMarker.h"
#include "map/markers/MarkerPinImages.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MultiMarkerManager.h"
#include "offline/OfflineDataMarkerManager.h"
#include "offline/OfflineInstaller.h"
#include "storage/stores/MGESearchResultModel.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

namespace {
// The three points give three positions, so one edit carrying this text yields three markers.
const QString POINTS = QStringLiteral(
    "RECTANGLES:ELLIPSES:POLYGONES:POINTS:NOSHAPE@1@cx=100.5@cy=200:NOSHAPE@2@cx=110@cy=210:NOSHAPE@3@cx=120@cy=220:"
    "LIGNES:TEXT:HTMLTEXT:");
// Corners are x,y pairs separated by spaces. Their mean is ((0+10+10+0)/4, (0+0+20+20)/4) = (5,
// 10), the one position expected for this polygon.
const QString POLYGON
    = QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@7@0,0 10,0 10,20 0,20 :POINTS:LIGNES:TEXT:HTMLTEXT:");

// Passing only the added text makes an addition; an edit of an object leaves it empty and fills
// edited. No id is set here, so a test that needs one must load the edit back from the store.
ModifGeomEditionPtr edit(const QString& alphaJ, const QString& added, const QString& edited = {})
{
    auto e = std::make_shared<ModifGeomEdition>();
    e->setLayerName(QStringLiteral("Parcelles"));
    e->setAlphaJ(alphaJ);
    e->setInfoName(QStringLiteral("Parcelles"));
    e->setAdded(added);
    e->setEdited(edited);
    e->setDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    return e;
}
}

// Qt Test runs the private slots as tests, apart from init, cleanup and the _data ones, and calls
// init and cleanup around each data row. Helpers therefore stay in the plain private section.
class TestOfflineDataMarkerManager : public SampleClientRunTest {
    Q_OBJECT
private slots:
    void init()
    {
        setUpRun(false);
        // The delay is static and outlives a run, so it is set before the client starts and put
        // back to 0 in cleanup.
        OfflineDataMarkerManager::setReloadDelay(30);
        runToMap([](OrvikMobileGP& app) { OfflineInstaller::install(app); });
    }
    void cleanup()
    {
        OfflineDataMarkerManager::setReloadDelay(0);
        tearDownRun();
    }

    void positionsOfGeometryTexts_data();
    void positionsOfGeometryTexts();
    void markerNamesCarryTheKindAndTheDate();
    void pendingEditsShowAsMarkersAndFollowTheQueue();
    void noMarkerWhileTheExtrasOfferNoEditing();
    void pendingMarkerDrawsItsPin_data();
    void pendingMarkerDrawsItsPin();

private:
    ModifGeomEditionPersistor* store() const
    {
        return m_run->app->modifGeomPersistorManager->getModifGeomEditionPersistor();
    }
    QList<IMarkerPtr> markers() const
    {
        // A manager that is absent or of another type also gives an empty list, so a test
        // expecting no markers should show as well that some can appear.
        auto* set = dynamic_cast<MarkerManagerBase*>(
            m_run->app->multiMarkerManager->markerManager(MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID));
        return set ? QList<IMarkerPtr>(set->getMarkers().begin(), set->getMarkers().end()) : QList<IMarkerPtr>();
    }
    QStringList markerNames() const
    {
        QStringList names;
        for (const IMarkerPtr& marker : markers())
            names << marker->model().searchResult()->name();
        return names;
    }
    void offerEditing(bool offered)
    {
        // Stands in for a loaded extras list with a single entry. MODIF_GEOM turns the manager on,
        // LAYER turns it off, and callers rely on this having happened when dispatchEvent returns.
        auto entry = std::make_shared<MenuItem>();
        entry->setItemType(offered ? OrvikFunctionType::MODIF_GEOM : OrvikFunctionType::LAYER);
        ExtrasManagerEvent extras(ExtrasManagerEvent::ON_EXTRAS_ITEMS, MenuItemList{entry});
        m_run->app->extrasManager->dispatchEvent(extras);
    }
};

void TestOfflineDataMarkerManager::positionsOfGeometryTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QPointF>>("positions");
    QTest::newRow("three points") << POINTS << QList<QPointF>{{100.5, 200}, {110, 210}, {120, 220}};
    QTest::newRow("ellipse centre, radii ignored")
        << "RECTANGLES:ELLIPSES:NOSHAPE@4@cx=50@cy=60@rx=5@ry=6:POLYGONES:POINTS:LIGNES:TEXT:HTMLTEXT:"
        << QList<QPointF>{{50, 60}};
    QTest::newRow("polygon mean") << POLYGON << QList<QPointF>{{5, 10}};
    // The mean of 0,0 and 2,0 is (1, 0); the second polygon, with mean (150, 150), must add no
    // position.
    QTest::newRow("first polygon only")
        << "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@7@0,0 2,0 :NOSHAPE@8@100,100 200,200 :POINTS:LIGNES:TEXT:HTMLTEXT:"
        << QList<QPointF>{{1, 0}};
    QTest::newRow("line") << "RECTANGLES:ELLIPSES:POLYGONES:POINTS:LIGNES:NOSHAPE@9@0,0 4,4 :TEXT:HTMLTEXT:"
                          << QList<QPointF>{{2, 2}};
    // The polygon alone would give (5, 0); with a point in the text, only (3, 4) is returned.
    QTest::newRow("points win over polygons")
        << "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@7@0,0 10,0 :POINTS:NOSHAPE@1@cx=3@cy=4:LIGNES:TEXT:HTMLTEXT:"
        << QList<QPointF>{{3, 4}};
    QTest::newRow("nothing") << "RECTANGLES:ELLIPSES:POLYGONES:POINTS:LIGNES:TEXT:HTMLTEXT:" << QList<QPointF>{};
}

void TestOfflineDataMarkerManager::positionsOfGeometryTexts()
{
    QFETCH(QString, text);
    QFETCH(QList<QPointF>, positions);
    QCOMPARE(OfflineDataMarkerManager::positionsOf(text), positions);
}

void TestOfflineDataMarkerManager::markerNamesCarryTheKindAndTheDate()
{
    // Single digits are padded with a zero: day 5, month 3 and hour 4 become 05, 03 and 04.
    QCOMPARE(OfflineDataMarkerManager::markerName(OfflineDataMarkerManager::ADD,
                                                  QDateTime(QDate(2024, 3, 5), QTime(4, 7, 9))),
             QStringLiteral("Ajout le 05.03.2024 à 04:07:09"));
}

void TestOfflineDataMarkerManager::pendingEditsShowAsMarkersAndFollowTheQueue()
{
    // The sample's extras list offers the editable layer "Parcelles".
    QTRY_VERIFY(m_run->app->offlineDataMarkerManager->isActive());
    QTRY_VERIFY(store()->isInit());
    // P1 gives three markers, P2 one and the shape without object id one: 3 + 1 + 1 = 5, of which
    // only P2 is named as an edit.
    store()->addMGE({edit("P1", POINTS), edit("P2", {}, POLYGON), edit({}, POLYGON)});
    // The shape drawn offline, without object id yet, is pending too.
    QTRY_COMPARE(markers().size(), 5);
    QCOMPARE(markerNames().count("Ajout le 05.03.2024 à 14:07:09"), 4);
    QCOMPARE(markerNames().count("Edition le 05.03.2024 à 14:07:09"), 1);
    for (const IMarkerPtr& marker : markers()) {
        auto result = std::dynamic_pointer_cast<MGESearchResultModel>(marker->model().searchResult());
        QVERIFY(result && result->mge());
        QCOMPARE(result->display1(), result->name());
        QCOMPARE(result->infoName(), QStringLiteral("Parcelles"));
        if (result->name().startsWith("Edition")) {
            QCOMPARE(result->champGeo(), QStringLiteral("P2"));
            QCOMPARE(QPointF(result->centerX(), result->centerY()), QPointF(5, 10));
        }
    }

    // A sent or removed edit goes a moment later.
    bool removed = false;
    // Removal needs the id held by the stored edit, so all edits are loaded and P1 is found by its
    // alphaJ. The flag is set from the inner callback, hence the polling below.
    store()->loadMGEs([&](const QList<ModifGeomEditionPtr>& all) {
        for (const ModifGeomEditionPtr& e : all)
            if (e->alphaJ() == QLatin1String("P1"))
                store()->removeMGE(e->id(), [&] { removed = true; });
    });
    QTRY_VERIFY(removed);
    // The three markers of P1 go together with its one edit: 5 - 3 = 2.
    QTRY_COMPARE(markers().size(), 2);
}

void TestOfflineDataMarkerManager::noMarkerWhileTheExtrasOfferNoEditing()
{
    QTRY_VERIFY(store()->isInit());
    offerEditing(false);
    QVERIFY(!m_run->app->offlineDataMarkerManager->isActive());
    store()->addMGE({edit("P1", POINTS)});
    // Nothing signals that no marker will come, so the test waits past the reload delay set in
    // init before it counts.
    QTest::qWait(100);
    QCOMPARE(markers().size(), 0);
    offerEditing(true);
    // The edit stored while the manager was inactive is not lost: its three points appear without
    // adding it again.
    QTRY_COMPARE(markers().size(), 3);
    offerEditing(false);
    // There is no polling here: the markers must be gone as soon as editing is withdrawn.
    QCOMPARE(markers().size(), 0);
}

void TestOfflineDataMarkerManager::pendingMarkerDrawsItsPin_data()
{
    QTest::addColumn<QString>("alphaJ");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QColor>("pin");
    QTest::newRow("addition with its attributes") << "P1" << false << MarkerPinImages::ADDED_PIN_COLOR;
    QTest::newRow("edit of an object") << "P2" << true << MarkerPinImages::EDIT_PIN_COLOR;
    // Drawn offline, its attributes not entered yet: no object id.
    QTest::newRow("shape drawn offline") << "" << false << MarkerPinImages::ADDED_PIN_COLOR;
}

void TestOfflineDataMarkerManager::pendingMarkerDrawsItsPin()
{
    QFETCH(QString, alphaJ);
    QFETCH(bool, edited);
    QFETCH(QColor, pin);
    QTRY_VERIFY(m_run->app->offlineDataMarkerManager->isActive());
    QTRY_VERIFY(store()->isInit());
    MapContainer* map = m_run->mapManager()->mapContainer();
    // The centre as (latitude, longitude): y first.
    const QPointF yx = map->getExtent().centerPoint();
    const QPointF centre(yx.y(), yx.x());
    // Fixed notation keeps large map coordinates out of exponent form in the geometry text.
    const QString point = QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:POINTS:NOSHAPE@1@cx=%1@cy=%2:LIGNES:TEXT:HTMLTEXT:")
                              .arg(centre.x(), 0, 'f', 3)
                              .arg(centre.y(), 0, 'f', 3);
    store()->addMGE({edited ? edit(alphaJ, {}, point) : edit(alphaJ, point)});
    QTRY_COMPARE(markers().size(), 1);
    // The marker object exists before it is painted, so the map gets time to draw it.
    QTest::qWait(300);
    QString name = QString::fromUtf8(QTest::currentDataTag());
    const QString path = writeScreenshot(m_run->mapView(), "offline_marker_" + name.replace(' ', '_'));
    const QImage shot(path);
    QVERIFY(!shot.isNull());
    // The pin's colour shows around the point, and no bare square of one colour.
    const QPoint at = m_run->mapView()->mapTo(&m_run->window, QPoint(m_run->mapView()->width() / 2,
                                                                      m_run->mapView()->height() / 2));
    int pinPixels = 0;
    int redPixels = 0;
    // The box is 41 by 51 pixels and reaches 45 above the point but only 5 below it. It is in
    // window coordinates, like the screenshot it reads.
    for (int y = at.y() - 45; y <= at.y() + 5; ++y)
        for (int x = at.x() - 20; x <= at.x() + 20; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - pin.red()) < 24 && qAbs(c.green() - pin.green()) < 24 && qAbs(c.blue() - pin.blue()) < 24)
                ++pinPixels;
            // Nearly pure red must not occur at all in the box, so a pin colour in this range
            // would fail the test even when drawn well.
            if (c.red() > 230 && c.green() < 30 && c.blue() < 30)
                ++redPixels;
        }
    QVERIFY2(pinPixels > 100, qPrintable(QString::number(pinPixels)));
    QCOMPARE(redPixels, 0);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file, not
// in a header.
QTEST_MAIN(TestOfflineDataMarkerManager)
#include "tst_OfflineDataMarkerManager.moc"
