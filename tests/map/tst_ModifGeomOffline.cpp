/*
 * Runs geometry edits offline against stores filled for each test. init() writes two parcels and
 * three points of interest, waits until the stores hold the parcels and their points, then
 * connects them to a new ModifGeomFixture; cleanup() takes all of it down in a set order. The
 * tests load the edit, change it or not, press validate and compare the map, the events and the
 * stores. Store work finishes later in the event loop, so reads come after a wait.
 */
#include "ModifGeomFixture.h"

#include "../storage/StorageTestSupport.h"

#include "map/build/MapPersistorAdaptor.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/model/SearchResultModel.h"
#include "protocol/model/SearchResults.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"

#include <QtTest>

namespace {

const QString LAYER = FakeEditableLayer::LAYER_NAME;
const QString SEARCH = QStringLiteral("Parcelles publiques");

// A square parcel of the editable-layer store, as an earlier online edit left it.
Feature* parcel(int id, double x, double y)
{
    // The caller owns the feature. The corner (x, y) is the first vertex, the one a test later
    // moves, and the sides are 100 units long.
    auto* feature = new Feature();
    feature->setId(id);
    PointList points{Point::create(x, y), Point::create(x + 100, y), Point::create(x + 100, y + 100),
                     Point::create(x, y + 100)};
    new PolygonGeometry(feature, points);
    return feature;
}

SearchResultModelPtr pointOfInterest(const QString& id, double x, double y)
{
    auto model = std::make_shared<SearchResultModel>();
    // The id ties the point to its shape: 42 and 7 have a parcel, 99 has none and must stay as it
    // is.
    model->setChampGeo(id);
    model->setName("Parcelle " + id);
    model->setCenterX(x);
    model->setCenterY(y);
    return model;
}

}

// The geometry edit in offline work: the shapes come from the editable-layer
// store, and a validation leaves a pending edit (still there once the store is
// opened again), brings the stored shapes and points of interest in line with
// the change, and ends without any command.
class tst_ModifGeomOffline : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_storage.setUp();
        // Static, so cleanup() has to put it back. It is set before the stores are created, so
        // they start in offline mode.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        RequestManager::resetInstance();
        m_stores = std::make_unique<ModifGeomPersistorManager>();
        const QList<Feature*> parcels{parcel(42, 651000, 6861000), parcel(7, 652000, 6862000)};
        m_stores->insertFeatures(LAYER, parcels);
        // The insert finishes later, so the parcels are freed only after their keys show up. The
        // key 42_0 is feature 42 with geometry 0. The pointer is tested first because the store
        // may not be there yet.
        QTRY_VERIFY(editStore() && editStore()->hasKey("42_0") && editStore()->hasKey("7_0"));
        qDeleteAll(parcels);
        m_pois = std::make_unique<POIPersistorMaster>();
        m_pois->putPOI(SEARCH, {pointOfInterest("42", 651050, 6861050), pointOfInterest("7", 652050, 6862050),
                                pointOfInterest("99", 650500, 6860500)});
        QTRY_VERIFY(poiStore() && poiStore()->hasKey("42") && poiStore()->hasKey("7"));
        m_fx = std::make_unique<ModifGeomFixture>();
        m_adaptor = std::make_unique<MapPersistorAdaptor>(&m_fx->mapManager);
        m_stores->setMapManager(m_adaptor.get());
        m_fx->manager->setModifGeomPersistorManager(m_stores.get());
        m_fx->manager->setPoiPersistorMaster(m_pois.get());
    }
    void cleanup()
    {
        // The manager was given plain pointers to both stores, so the fixture goes before them,
        // and the stores go before the adaptor they were given. After the first test m_stores is
        // already empty, and its reset does nothing.
        m_fx.reset();
        m_pois.reset();
        m_stores.reset();
        m_adaptor.reset();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        m_storage.tearDown();
    }

    void theStoredShapesAreEditedAndTheChangeIsQueued()
    {
        loadEdit();
        QCOMPARE(m_fx->editLayer()->getFeatures().size(), 2);
        QCOMPARE(m_fx->views, QStringList{"MAP_VIEW:modifgeom"});

        m_fx->moveFirstVertex(42, {650950, 6860950});
        DeleteFeatureCommand(m_fx->map->selectionManager(), &m_fx->commands, m_fx->feature(7)->guid()).execute();
        m_fx->drawPolygon({{651000, 6863000}, {651200, 6863000}, {651200, 6863200}});
        // Validating a changed edit opens a report first; its left button confirms and starts the
        // saving.
        ModifGeomFixture::pressValidate(LAYER);
        m_fx->manager->reportPopUp()->leftButton()->click();

        // Everything happens before the map screen leaves its edit state.
        QCOMPARE(m_fx->events, (QStringList{ModifGeomManagerEvent::EDITION_STARTED,
                                            ModifGeomManagerEvent::EDITION_ENDED,
                                            ModifGeomEvent::ON_MODIF_GEOM_VALIDATED,
                                            ModifGeomEvent::ON_MODIF_GEOM_VALIDATION,
                                            ModifGeomManagerEvent::EDITION_ENDED}));
        // No server takes part, so there is no answer. The hash of 32 characters must turn up
        // again in the pending edit below.
        QVERIFY(m_fx->validatedAnswer.isNull());
        QVERIFY(m_fx->validatedIsAdd);
        QCOMPARE(m_fx->validatedHash.size(), 32);
        QCOMPARE(m_fx->validatedName, LAYER);
        QVERIFY(!m_fx->editLayer());
        QVERIFY(!m_fx->manager->isEditing());

        // The points of interest: 42 at its new first vertex, 7 removed, 99 untouched.
        POIPersistor* store = poiStore();
        // The writes of the validation must be done, or the query could still read the old
        // positions.
        QVERIFY(StorageFixture::waitIdle(*store));
        QHash<QString, QPointF> positions;
        bool answered = false;
        // The extent covers all three points. answered is set even when there are no results, so
        // such a reply fails the size check instead of running into the timeout.
        store->getPOIItems(MapExtent(6870000, 6850000, 660000, 640000), {},
                           [&](const std::shared_ptr<SearchResults>& results) {
                               if (results)
                                   for (const SearchResultModelPtr& r : results->content())
                                       positions.insert(r->champGeo(), QPointF(r->centerX(), r->centerY()));
                               answered = true;
                           });
        QTRY_VERIFY(answered);
        QCOMPARE(positions.size(), 2);
        QVERIFY(!positions.contains("7"));
        // The point stood in the middle of its square, at (651050, 6861050), and moves to the
        // first vertex, not to a new middle.
        QCOMPARE(positions.value("42"), QPointF(650950, 6860950));
        QCOMPARE(positions.value("99"), QPointF(650500, 6860500));

        // The pending edit survives the store being opened again.
        const QString extent = m_fx->mapManager.currentExtentFormattedOrvik();
        const QString hash = m_fx->validatedHash;
        ModifGeomEditionPersistor* pending = m_stores->getModifGeomEditionPersistor();
        QTRY_COMPARE(pending->keysInDB().size(), 1);
        QVERIFY(StorageFixture::waitIdle(*pending));
        // The manager must let go of the stores before they are destroyed. The connections are
        // reset as well, so the edit below is read back from storage and not from memory.
        m_fx->manager->setModifGeomPersistorManager(nullptr);
        m_stores.reset();
        ConnectionPool::getInstance()->reset();
        ModifGeomEditionPersistor reopened;
        QVERIFY(StorageFixture::waitReady(reopened));
        QList<ModifGeomEditionPtr> editions;
        bool loaded = false;
        reopened.loadMGEs([&](const QList<ModifGeomEditionPtr>& list) {
            editions = list;
            loaded = true;
        });
        QTRY_VERIFY(loaded);
        QCOMPARE(editions.size(), 1);
        const ModifGeomEditionPtr& edition = editions.first();
        QCOMPARE(edition->layerName(), LAYER);
        // The new shape is 43, one above the highest loaded id, 42. The space at the end closes
        // the first coordinate pair, so a longer number would not match.
        QVERIFY(edition->added().startsWith("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@43_0@651000,6863000 "));
        QVERIFY(edition->edited().startsWith("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@42_0@650950,6860950 "));
        QCOMPARE(edition->deleted(), QString("7_0"));
        QCOMPARE(edition->bounds(), extent);
        QCOMPARE(edition->additionHash(), hash);

        // The stored shapes: 42 moved, 7 gone, the new shape only in the pending edit.
        ModifGeomPersistorManager stores;
        // m_stores is gone by now, so a second manager reads the shapes, with the same adaptor,
        // which is still alive.
        stores.setMapManager(m_adaptor.get());
        QList<Feature*> stored;
        bool read = false;
        stores.loadFeatures(LAYER, [&](MapTypeOptions& options) {
            stored = options.getValue(MapTypeOptions::INITIAL_FEATURES).value<QList<Feature*>>();
            read = true;
        });
        QTRY_VERIFY(read);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()->id(), 42);
        QCOMPARE(stored.first()->geometries().first()->pointsSys().first()->toPointF(), QPointF(650950, 6860950));
        qDeleteAll(stored);

    }

    void aValidationWithoutChangeStoresNothing()
    {
        loadEdit();
        ModifGeomFixture::pressValidate(LAYER);
        QVERIFY(!m_fx->manager->reportPopUp());
        QVERIFY(m_fx->events.contains(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED));
        QVERIFY(m_fx->validatedAnswer.isNull());
        // A null hash goes with an edit that left nothing pending; the first test gets 32
        // characters here.
        QVERIFY(m_fx->validatedHash.isNull());
        QVERIFY(!m_fx->validatedIsAdd);
        QVERIFY(!m_fx->manager->isEditing());
        ModifGeomEditionPersistor* pending = m_stores->getModifGeomEditionPersistor();
        // Waiting for the open store makes an empty key list mean that nothing was stored, not
        // that it is not loaded yet.
        QVERIFY(StorageFixture::waitReady(*pending));
        QVERIFY(pending->keysInDB().isEmpty());
    }

    void withoutAPendingStoreTheEditStaysOnTheMap()
    {
        loadEdit();
        m_fx->drawPolygon({{651000, 6863000}, {651200, 6863000}, {651200, 6863200}});
        // Taken away only after loading, since the shapes themselves come from it.
        m_fx->manager->setModifGeomPersistorManager(nullptr);
        ModifGeomFixture::pressValidate(LAYER);
        m_fx->manager->reportPopUp()->leftButton()->click();
        QVERIFY(m_fx->manager->isEditing());
        // The two loaded shapes and the drawn one: nothing is lost when the edit cannot be saved.
        QCOMPARE(m_fx->editLayer()->getFeatures().size(), 3);
        QVERIFY(!m_fx->events.contains(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED));
        QCOMPARE(m_fx->views.last(), QString("MAP_VIEW:modifgeom"));
        QStringList alerts;
        for (BasicPopUp* popUp : m_fx->window.findChildren<BasicPopUp*>())
            alerts << popUp->alertText();
        QCOMPARE(alerts, QStringList{ModifGeomManager::PENDING_STORE_MISSING_MESSAGE});
    }

private:
    ModifGeomPersistor* editStore() const { return m_stores->persistor(ModifGeomPersistorManager::format(LAYER)); }
    // value() gives null for a search that has no store, so init() tests the pointer before using
    // it.
    POIPersistor* poiStore() const { return m_pois->getPOIList().value(POIPersistor::formatSearchName(SEARCH)); }
    void loadEdit()
    {
        m_fx->manager->tryLoadModifGeom(LAYER, QList<int>{1});
        // Loading ends later in the event loop, hence the wait. A failure returns from this helper
        // only, not from the test.
        QVERIFY(QTest::qWaitFor([this] { return m_fx->manager->isEditing(); }, 5000));
    }

    // The order matters: members are destroyed from the last to the first, which matches the order
    // in cleanup().
    StorageFixture m_storage;
    std::unique_ptr<MapPersistorAdaptor> m_adaptor;
    std::unique_ptr<ModifGeomPersistorManager> m_stores;
    std::unique_ptr<POIPersistorMaster> m_pois;
    std::unique_ptr<ModifGeomFixture> m_fx;
};

QTEST_MAIN(tst_ModifGeomOffline)
#include "tst_ModifGeomOffline.moc"
