/*
 * Checks how the tool manager starts, swaps and stops tools, and what it tells the map's draw
 * layers and its listeners while doing so. Recording tools write "+name" and "-name" into a string
 * list that they share, so the order of starts and stops is compared as a plain list. A bench
 * joins the manager to a map and a command manager, counts selection resets and notes each cursor
 * event. Tools registered beforehand start once both the map and the command manager are set, so
 * tests bind first and then clear the log before the step they study.
 */
#include "LogCapture.h"
#include "TestLayers.h"

#include "mapcore/tools/ClickMapTool.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/tools/IEditionTool.h"
#include "mapcore/tools/LongPressInfoTool.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/tools/PanMapTool.h"
#include "mapcore/tools/Tool.h"
#include "mapcore/tools/ToolManager.h"
#include "mapcore/tools/ToolManagerEvent.h"

#include <QtTest>

namespace {
// A tool that writes its activations and deactivations into a shared log.
class RecordingTool : public Tool {
public:
    // In the initialisers, the name in parentheses is the parameter and the one outside is the
    // member. The manager may be null, as setTools, setPersistentTools and addTool set it later.
    RecordingTool(const QString& name, QStringList* log, ToolManager* manager = nullptr)
        : Tool(manager), name(name), log(log)
    {
    }
    // Activation ends in this call and deactivation in removeListeners. Neither override attaches
    // anything to the map, so the log is their whole effect.
    void addListeners() override { log->append(QStringLiteral("+") + name); }
    void removeListeners() override { log->append(QStringLiteral("-") + name); }

    QString name;
    // Not owned: the list must outlive the tool. The tests declare the list, or the bench that
    // holds it, before the tools, so it is destroyed after them.
    QStringList* log;
};

class RecordingEditionTool : public RecordingTool, public IEditionTool {
public:
    using RecordingTool::RecordingTool;
    void setDrawLayer(IDrawVectorLayer* layer) override { drawLayer = layer; }
    // Stays null until a layer is handed over, which lets a test see that a layer was withheld.
    IDrawVectorLayer* drawLayer = nullptr;
};

class QueryTool : public ClickMapTool {
public:
    using ClickMapTool::ClickMapTool;
    QString getEventType() const override { return QStringLiteral("onQuery"); }
};

class MouseSwitchLayer : public TestDrawLayer {
public:
    using TestDrawLayer::TestDrawLayer;
    void enableDisableMouseEvents(bool enable) override { switches.append(enable); }
    // Keeps the calls in order, so a list of exactly one value also proves that the layer was told
    // once.
    QList<bool> switches;
};

struct Bench {
    Bench()
    {
        manager.setSelectionReset([this](MapContainer* container) {
            // A failed QCOMPARE returns from the lambda alone, leaving the counter as it was; the
            // test itself goes on.
            QCOMPARE(container, &map);
            ++selectionResets;
        });
        manager.addEventListener(ToolManagerEvent::ON_SET_CURSOR, [this](Event& e) {
            auto& c = static_cast<ToolManagerEvent&>(e);
            // The cursor is optional, and an event without one is noted as "none" so that it still
            // takes its place in the list.
            cursors.append(c.cursor() ? QString::number(*c.cursor()) : QStringLiteral("none"));
        });
    }
    // The second call is the one that starts the tools. Tools meant to start here must be
    // registered before it.
    void bind()
    {
        manager.setMapContainer(&map);
        manager.setCommandManager(&commands);
    }
    MapContainer map;
    CommandManager commands;
    ToolManager manager;
    QStringList log;
    QStringList cursors;
    int selectionResets = 0;
};
}

class TestToolManager : public QObject {
    Q_OBJECT
private slots:
    void bindingActivatesPersistentToolsThenTheDefault();
    void withoutDefaultOnlyPersistentToolsRun();
    void toolWithoutManagerIsNotActivated();
    void replacingTheCurrentTool();
    void activatingTheCurrentToolAgain();
    void navigationAndClickToolsSwitchDrawLayersOff_data();
    void navigationAndClickToolsSwitchDrawLayersOff();
    void setToolTakesTheFirstOfTheClass();
    void removeTool();
    void removeAllFeatureLeavesTheCurrentToolInactive();
    void selectedDrawLayerGoesToTheEditionTool();
    void anotherWidgetBindsAgain();
    void setCursorEvent();
};

void TestToolManager::bindingActivatesPersistentToolsThenTheDefault()
{
    Bench b;
    RecordingTool hold(QStringLiteral("hold"), &b.log);
    RecordingTool snap(QStringLiteral("snap"), &b.log);
    RecordingTool pan(QStringLiteral("pan"), &b.log);
    RecordingTool draw(QStringLiteral("draw"), &b.log);
    pan.setIsDefault(true);
    pan.setDefaultCursor(Qt::OpenHandCursor);
    // The default tool is listed second on purpose: it is chosen by its flag, not by its place in
    // the list.
    b.manager.setTools({&draw, &pan});
    b.manager.setPersistentTools({&hold, &snap});
    QCOMPARE(pan.toolManager(), &b.manager);
    QCOMPARE(hold.toolManager(), &b.manager);

    b.manager.setMapContainer(&b.map);
    QVERIFY(b.log.isEmpty());
    b.manager.setCommandManager(&b.commands);
    // Persistent tools start in list order and the default tool comes last, which also makes it
    // the current one. The tool "draw" is registered but not started.
    QCOMPARE(b.log, (QStringList{"+hold", "+snap", "+pan"}));
    QVERIFY(hold.isActive() && snap.isActive() && pan.isActive());
    QCOMPARE(b.manager.currentTool(), &pan);
    // One cursor event per activation: the two persistent tools have no cursor of their own, the
    // default tool sends its open hand.
    QCOMPARE(b.cursors, (QStringList{"none", "none", QString::number(Qt::OpenHandCursor)}));
    // Persistent tools replaced as current leave the selection alone.
    QCOMPARE(b.selectionResets, 0);
    QCOMPARE(pan.mapContainer(), &b.map);
    QCOMPARE(pan.commandManager(), &b.commands);

    // The same values again change nothing.
    b.manager.setCommandManager(&b.commands);
    b.manager.setMapContainer(&b.map);
    // A null command manager does not unbind: the log still has its three starts and no stop.
    b.manager.setCommandManager(nullptr);
    QCOMPARE(b.log.size(), 3);
}

void TestToolManager::withoutDefaultOnlyPersistentToolsRun()
{
    Bench b;
    RecordingTool hold(QStringLiteral("hold"), &b.log);
    RecordingTool pan(QStringLiteral("pan"), &b.log);
    b.manager.setTools({&pan});
    b.manager.setPersistentTools({&hold});
    b.bind();
    QCOMPARE(b.log, QStringList{"+hold"});
    // With no default tool to follow, the persistent tool started last remains the current one.
    QCOMPARE(b.manager.currentTool(), &hold);
}

void TestToolManager::toolWithoutManagerIsNotActivated()
{
    QStringList log;
    RecordingTool lone(QStringLiteral("lone"), &log);
    lone.activate();
    QVERIFY(log.isEmpty());
    QVERIFY(!lone.isActive());
}

void TestToolManager::replacingTheCurrentTool()
{
    Bench b;
    RecordingTool hold(QStringLiteral("hold"), &b.log);
    RecordingTool pan(QStringLiteral("pan"), &b.log);
    RecordingTool draw(QStringLiteral("draw"), &b.log);
    pan.setIsDefault(true);
    b.manager.setTools({&pan, &draw});
    b.manager.setPersistentTools({&hold});
    b.bind();
    b.log.clear();

    draw.activate();
    QCOMPARE(b.log, (QStringList{"-pan", "+draw"}));
    // Replacing "pan" resets the selection once. The persistent tool is neither stopped nor
    // counted.
    QCOMPARE(b.selectionResets, 1);
    QVERIFY(!pan.isActive());
    QVERIFY(hold.isActive());
    QCOMPARE(b.manager.currentTool(), &draw);

    // Goes back to the tool flagged as default, stopping "draw" first; this second replacement
    // brings the resets to 2.
    b.manager.switchDefaultTool();
    QCOMPARE(b.log, (QStringList{"-pan", "+draw", "-draw", "+pan"}));
    QCOMPARE(b.selectionResets, 2);
}

void TestToolManager::activatingTheCurrentToolAgain()
{
    Bench b;
    RecordingTool pan(QStringLiteral("pan"), &b.log);
    pan.setIsDefault(true);
    b.manager.setTools({&pan});
    b.bind();
    b.log.clear();
    pan.activate();
    // Activating the current tool is not ignored: it is stopped and started again, and counts as a
    // replacement for the selection.
    QCOMPARE(b.log, (QStringList{"-pan", "+pan"}));
    QCOMPARE(b.selectionResets, 1);
    QVERIFY(pan.isActive());
}

void TestToolManager::navigationAndClickToolsSwitchDrawLayersOff_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("navigation tool") << "pan" << false;
    QTest::newRow("click tool") << "click" << false;
    // Holding the button is compatible with drawing, so this tool leaves the draw layers' mouse
    // events on, unlike the two rows above.
    QTest::newRow("hold tool") << "hold" << true;
    QTest::newRow("other tool") << "other" << true;
}

void TestToolManager::navigationAndClickToolsSwitchDrawLayersOff()
{
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    Bench b;
    auto* draw = new MouseSwitchLayer(&b.map, QStringLiteral("draw"));
    auto* other = new MouseSwitchLayer(&b.map, QStringLiteral("draw2"));
    b.map.addLayerAt(draw);
    b.map.addLayerAt(other);
    // A layer that is not a draw layer sits among the others, to show that the manager passes over
    // it.
    b.map.addLayerAt(new TestVectorLayer(&b.map, QStringLiteral("plain")));
    b.bind();

    // Declared after the bench, so the tool is destroyed before the manager it points to.
    std::unique_ptr<Tool> tool;
    if (kind == QLatin1String("pan"))
        tool = std::make_unique<PanMapTool>(&b.manager);
    else if (kind == QLatin1String("click"))
        tool = std::make_unique<QueryTool>(&b.manager);
    else if (kind == QLatin1String("hold"))
        tool = std::make_unique<LongPressInfoTool>(&b.manager);
    else
        tool = std::make_unique<RecordingTool>(QStringLiteral("other"), &b.log, &b.manager);
    tool->activate();
    // No tool was registered when the bench was bound, so this single value comes from the
    // activation just above.
    QCOMPARE(draw->switches, QList<bool>{enabled});
    QCOMPARE(other->switches, QList<bool>{enabled});
}

void TestToolManager::setToolTakesTheFirstOfTheClass()
{
    Bench b;
    b.bind();
    RecordingTool plain(QStringLiteral("plain"), &b.log);
    RecordingEditionTool edition(QStringLiteral("edition"), &b.log);
    PanMapTool pan;
    // The order of adding matters: "plain" and "edition" are both RecordingTool, and the first
    // match wins.
    b.manager.addTool(&plain);
    b.manager.addTool(&edition);
    b.manager.addTool(&pan);
    QCOMPARE(edition.toolManager(), &b.manager);

    b.manager.setTool<RecordingTool>();
    QCOMPARE(b.manager.currentTool(), &plain);
    b.manager.setTool<BaseMappingTool>(); // a subclass counts
    QCOMPARE(b.manager.currentTool(), &pan);
    b.manager.setTool<ClickMapTool>(); // none registered: nothing changes
    QCOMPARE(b.manager.currentTool(), &pan);
}

void TestToolManager::removeTool()
{
    Bench b;
    RecordingTool pan(QStringLiteral("pan"), &b.log);
    RecordingTool stranger(QStringLiteral("stranger"), &b.log);
    pan.setIsDefault(true);
    b.manager.setTools({&pan});
    b.bind();
    b.log.clear();

    {
        LogCapture capture;
        b.manager.removeTool(&stranger);
        QVERIFY(capture.has(QStringLiteral("WARN"),
                            QStringLiteral("Impossible de supprimer cet outil (n'a jamais été ajouté)")));
    }
    QCOMPARE(b.manager.tools(), QList<Tool*>{&pan});
    QVERIFY(b.log.isEmpty());

    b.manager.removeTool(&pan);
    QCOMPARE(b.log, QStringList{"-pan"});
    QVERIFY(b.manager.tools().isEmpty());
    // The removed tool is stopped but currentTool() still gives it, so a tool must stay alive for
    // as long as that pointer may be used.
    QCOMPARE(b.manager.currentTool(), &pan);
}

void TestToolManager::removeAllFeatureLeavesTheCurrentToolInactive()
{
    Bench b;
    RecordingTool pan(QStringLiteral("pan"), &b.log);
    pan.setIsDefault(true);
    b.manager.setTools({&pan});
    b.bind();
    b.log.clear();
    Event removed(QStringLiteral("onRemoveAllFeature"));
    b.map.dispatchEvent(removed);
    QCOMPARE(b.log, QStringList{"-pan"});
    // The event stops the tool without replacing it: it remains current, yet inactive until
    // something activates it again.
    QCOMPARE(b.manager.currentTool(), &pan);
    QVERIFY(!pan.isActive());
    QCOMPARE(b.selectionResets, 1);
}

void TestToolManager::selectedDrawLayerGoesToTheEditionTool()
{
    Bench b;
    RecordingEditionTool edition(QStringLiteral("edition"), &b.log);
    edition.setIsDefault(true);
    b.manager.setTools({&edition});
    b.bind();
    auto* draw = new TestDrawLayer(&b.map, QStringLiteral("draw"));
    auto* snap = new TestDrawLayer(&b.map, QStringLiteral("snap"));
    // Marks the layer as a snapping one, which must not be offered for editing even when it is
    // selected.
    snap->snap = true;
    b.map.addLayerAt(draw);
    b.map.addLayerAt(snap);

    b.map.layerManager()->setSelectedLayer(snap);
    QCOMPARE(edition.drawLayer, nullptr);
    b.map.layerManager()->setSelectedLayer(draw);
    // The cast gives both sides the same pointer type, as QCOMPARE needs, and the address of the
    // interface part of the layer.
    QCOMPARE(edition.drawLayer, static_cast<IDrawVectorLayer*>(draw));
}

void TestToolManager::anotherWidgetBindsAgain()
{
    Bench b;
    RecordingTool hold(QStringLiteral("hold"), &b.log);
    b.manager.setPersistentTools({&hold});
    b.bind();
    MapContainer second;
    b.manager.setMapContainer(&second);
    // The command manager is kept, so a new map alone is enough to start the tool again. No
    // "-hold" comes between the two starts.
    QCOMPARE(b.log, (QStringList{"+hold", "+hold"}));
    QCOMPARE(hold.mapContainer(), &second);
}

void TestToolManager::setCursorEvent()
{
    const ToolManagerEvent plain(ToolManagerEvent::ON_SET_CURSOR);
    // The lack of a cursor needs its own state, because Qt's arrow cursor has the value 0.
    QVERIFY(!plain.cursor());
    QVERIFY(!plain.dontWait());
    QVERIFY(!plain.bubbles() && !plain.cancelable());
    const ToolManagerEvent full(ToolManagerEvent::ON_SET_CURSOR, Qt::ClosedHandCursor, true);
    QCOMPARE(full.cursor(), std::optional<Qt::CursorShape>(Qt::ClosedHandCursor));
    QVERIFY(full.dontWait());
    const auto copy = full.clone();
    // The clone must be a ToolManagerEvent again and not a bare Event, or this cast would not be
    // valid.
    QCOMPARE(static_cast<ToolManagerEvent&>(*copy).cursor(), std::optional<Qt::CursorShape>(Qt::ClosedHandCursor));
    const ToolManagerEvent other(QStringLiteral("other"), Qt::ClosedHandCursor, true);
    // For an event of another type, the cursor and the flag passed to the constructor are dropped.
    QVERIFY(!other.cursor());
    QVERIFY(!other.dontWait());

    Bench b;
    // The bench is not bound here: announcing a cursor needs neither a map nor a current tool.
    b.manager.setCursor(Qt::WaitCursor, true);
    QCOMPARE(b.cursors, QStringList{QString::number(Qt::WaitCursor)});
}

QTEST_MAIN(TestToolManager)
#include "tst_ToolManager.moc"
