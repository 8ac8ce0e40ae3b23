#include "../app/ExtrasTestSupport.h"
#include "../mapcore/TestLayers.h"

#include "app/menu/MapTypesSwitcherEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/legend/LayerSwitchManagerBase.h"
#include "map/build/MapManagerBase.h"
#include "protocol/log/DebugLogger.h"

#include <QtTest>

namespace {

// Counts exact matches in the logger's cache. init resets that cache, so a count covers the
// running test alone.
int logged(const QString& text)
{
    const auto& log = DebugLogger::cacheLog();
    return int(std::count_if(log.begin(), log.end(), [&text](const DebugMessage& m) { return m.message() == text; }));
}

QStringList labels(const MenuItemList& entries)
{
    QStringList out;
    for (const MenuItemPtr& entry : entries)
        out << entry->label();
    return out;
}

// Gives one "Fonds" entry over the wanted number of children, numbered from zero: parentOf(3)
// holds "Fond 0", "Fond 1" and "Fond 2".
MenuItemPtr parentOf(int children)
{
    auto parent = extrasEntry(QStringLiteral("Fonds"), OrvikFunctionType::TMS);
    MenuItemList list;
    for (int i = 0; i < children; ++i)
        list << extrasEntry(QStringLiteral("Fond %1").arg(i), OrvikFunctionType::TMS);
    parent->setChildren(list);
    return parent;
}

} // namespace

// The base-map switcher: its Google entries, its menu after the build and the switching.
class TestLayerSwitchManagerBase : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        DebugLogger::reset();
        m_container = std::make_unique<MapContainer>();
        m_map = std::make_unique<MapManagerDouble>();
        m_switcher = std::make_unique<LayerSwitchManagerBase>();
        // Attached while the double has no container yet, so each test starts with a switcher
        // without widget. Setting the double's map first would hand it over here, and the first
        // check of widgetComesFromTheMapManager would fail.
        m_switcher->setMapManager(m_map.get());
        // The map screen gives the widget later.
        m_map->map = m_container.get();
        m_types = QStringList{"MAP", "SATELLITE"};
        m_switcher->setGoogleMapTypes([this] { return m_types; });
    }

    void cleanup()
    {
        // The switcher goes first because it was given plain pointers to the manager and the
        // container, and the double holds one to the container.
        m_switcher.reset();
        m_map.reset();
        m_container.reset();
    }

    void widgetComesFromTheMapManager()
    {
        QVERIFY(!m_switcher->mapContainer());
        announceWidget();
        QCOMPARE(m_switcher->mapContainer(), m_container.get());
        // None leaves the one held.
        m_switcher->setMapContainer(nullptr);
        QCOMPARE(m_switcher->mapContainer(), m_container.get());

        // A manager that holds its widget already hands it over at once.
        LayerSwitchManagerBase late;
        late.setMapManager(m_map.get());
        QCOMPARE(late.mapContainer(), m_container.get());
    }

    void googleEntriesFollowTheServicesTypes()
    {
        addGoogleLayer();
        // Five types give four entries in the same order: MAP becomes "Plan", SATELLITE
        // "Satellite", HYBRID "Mixte" and TERRAIN "Relief". ROADMAP has no label, so it is skipped
        // and logged once.
        m_types = QStringList{"MAP", "SATELLITE", "ROADMAP", "HYBRID", "TERRAIN"};
        const MenuItemPtr google = m_switcher->getGoogleMapsMenuItem();
        QVERIFY(google);
        QCOMPARE(google->label(), QStringLiteral("Google Maps"));
        QCOMPARE(labels(google->children()), (QStringList{"Plan", "Satellite", "Mixte", "Relief"}));
        QCOMPARE(google->children().first()->itemType(), OrvikFunctionType::GMAPS_TMS);
        // The entry keeps the service's own type name beside its label; the Google layer receives
        // this name on a change.
        QCOMPARE(google->children().at(1)->eventType(), QStringLiteral("SATELLITE"));
        QCOMPARE(logged(LayerSwitchManagerBase::UNKNOWN_GOOGLE_TYPE_LOG + "ROADMAP"), 1);
    }

    void noGoogleEntryWithoutLayerOrTypes_data()
    {
        QTest::addColumn<bool>("googleLayer");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("no Google layer") << false << QStringList{"MAP"};
        QTest::newRow("no types") << true << QStringList();
    }

    void noGoogleEntryWithoutLayerOrTypes()
    {
        QFETCH(bool, googleLayer);
        QFETCH(QStringList, types);
        // The widget is announced in both branches, so a null result comes from the absent layer
        // or types and not from an absent container.
        if (googleLayer)
            addGoogleLayer();
        else
            announceWidget();
        m_types = types;
        QVERIFY(!m_switcher->getGoogleMapsMenuItem());
    }

    // A list holding just unknown types differs from an empty list: the parent entry is still
    // made, with no children under it.
    void unknownTypesStillGiveTheParent()
    {
        addGoogleLayer();
        m_types = QStringList{"ROADMAP"};
        const MenuItemPtr google = m_switcher->getGoogleMapsMenuItem();
        QVERIFY(google);
        QVERIFY(google->children().isEmpty());
    }

    void menuAfterTheBuild_data()
    {
        QTest::addColumn<bool>("googleLayer");
        QTest::addColumn<bool>("lookUp");
        // -1 means that no menu is preset; from 0 up, it is the child count of a single preset
        // entry.
        QTest::addColumn<int>("presetChildren");
        QTest::addColumn<QStringList>("menu");
        // True expects menuItems to hold no value at all, which is not the same as an empty menu.
        QTest::addColumn<bool>("none");
        QTest::newRow("Google children replace the parent") << true << true << -1 << QStringList{"Plan", "Satellite"}
                                                             << false;
        QTest::newRow("no Google layer leaves none") << false << true << -1 << QStringList() << true;
        // A lone entry gives way to its children when there are several; with a single child, as
        // in the next row, the entry itself stays.
        QTest::newRow("one entry with three children") << false << false << 3
                                                       << QStringList{"Fond 0", "Fond 1", "Fond 2"} << false;
        QTest::newRow("one entry with one child stays") << false << false << 1 << QStringList{"Fonds"} << false;
    }

    void menuAfterTheBuild()
    {
        QFETCH(bool, googleLayer);
        QFETCH(bool, lookUp);
        QFETCH(int, presetChildren);
        if (googleLayer)
            addGoogleLayer();
        else
            announceWidget();
        m_switcher->setLookUpServices(lookUp);
        if (presetChildren >= 0)
            m_switcher->setMenuItems({parentOf(presetChildren)});
        // Sent last, since the layer, the look-up flag and the preset menu must be in place when
        // the switcher handles it.
        Event built(IMapManager::MAP_BUILT);
        m_map->dispatchEvent(built);
        QFETCH(bool, none);
        QCOMPARE(!m_switcher->menuItems().has_value(), none);
        // The optional may be dereferenced just when a value is expected; the check above has
        // already stopped the test if it is missing.
        if (!none)
            QTEST(labels(*m_switcher->menuItems()), "menu");
    }

    void changeSwitchesTheBaseMap()
    {
        TestTmsLayer* plan = new TestTmsLayer(m_container.get(), QStringLiteral("Plan"));
        TestTmsLayer* ortho = new TestTmsLayer(m_container.get(), QStringLiteral("Ortho"));
        m_container->addLayerAt(plan);
        m_container->addLayerAt(ortho);
        TestGoogleLayer* google = addGoogleLayer();

        // The lower-case "ortho" finds the layer named "Ortho", so names are matched without
        // regard to case.
        change(extrasEntry(QStringLiteral("ortho"), OrvikFunctionType::TMS));
        QVERIFY(ortho->isVisible());
        QVERIFY(!plan->isVisible());
        QVERIFY(!google->isVisible());

        // While the services drive the menus, the tile layers stay as they are.
        const MenuItemPtr satellite = m_switcher->getGoogleMapsMenuItem()->children().at(1);
        change(satellite);
        QVERIFY(google->isVisible());
        QCOMPARE(google->mapType, QStringLiteral("SATELLITE"));
        QVERIFY(ortho->isVisible());

        // Once the functionality tree drives them, Google hides the tile layers.
        m_switcher->setLookUpServices(false);
        // The same entry as before is sent again. Only the look-up flag differs, so the flag alone
        // accounts for the tile layer being hidden now.
        change(satellite);
        QVERIFY(!ortho->isVisible());
    }

    // No widget is announced here, so the change finds no container and leaves one log line
    // instead of touching a layer.
    void changeWithoutWidgetIsLogged()
    {
        change(extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS));
        QCOMPARE(logged(LayerSwitchManagerBase::NO_MAP_CONTAINER_LOG), 1);
    }

private:
    // Goes through the double, so the switcher takes the widget from its listener as it would in
    // use.
    void announceWidget()
    {
        Event set(MapManagerBase::MAP_CONTAINER_SET);
        m_map->dispatchEvent(set);
    }

    TestGoogleLayer* addGoogleLayer()
    {
        auto* google = new TestGoogleLayer(m_container.get(), QStringLiteral("GoogleLayer"));
        m_container->addLayerAt(google);
        announceWidget();
        return google;
    }

    void change(const MenuItemPtr& entry)
    {
        MapTypesSwitcherEvent event(MapTypesSwitcherEvent::ON_CHANGE, entry);
        m_switcher->dispatchEvent(event);
    }

    std::unique_ptr<MapContainer> m_container;
    std::unique_ptr<MapManagerDouble> m_map;
    std::unique_ptr<LayerSwitchManagerBase> m_switcher;
    // Read by the callback set in init each time the switcher asks for the types.
    QStringList m_types;
};

QTEST_MAIN(TestLayerSwitchManagerBase)
#include "tst_LayerSwitchManagerBase.moc"
