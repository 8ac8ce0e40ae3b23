/*
 * Takes the geometry edit manager through its whole cycle against a fake server: loading a layer,
 * refusing one, reporting changes, validating, failing, sending again and cancelling. Each test
 * gets a new fixture, which records the manager's events and the view changes in order, and most
 * comparisons are made on those lists as a whole, so an extra or misplaced event fails the test.
 * Requests enter as edit entries or presses on validate and cancel, and the outcome is read from
 * the server's recorded commands, the edit layer and the pop-ups. Answers arrive through the event
 * loop, hence the waits; checks that nothing was sent first let the loop run for 50 ms.
 */
#include "ModifGeomFixture.h"

#include "../mapcore/LogCapture.h"

#include "app/login/LoginManager.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/editing/ModifGeomReportPopUp.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "map/editing/ModifGeomReportPopUpPart.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"

#include <QtTest>

namespace {

const QString LAYER = FakeEditableLayer::LAYER_NAME;
const QString EMPTY_TEXT = OrvikGeometryFormatter::EMPTY_TEXT;

// With no toast on show the result is a null string, which compares equal to an empty one.
QString toastText()
{
    return VyAlert::lightPopUp() ? VyAlert::lightPopUp()->alertText() : QString();
}

// The search covers the window's whole tree of children, hidden ones included, so callers should
// look for a text with contains() and not expect a single entry.
QStringList alertTexts(QWidget& window)
{
    QStringList texts;
    for (BasicPopUp* popUp : window.findChildren<BasicPopUp*>())
        texts << popUp->alertText();
    return texts;
}

}

// The geometry edit online against the fake server: loading the editable
// layer from an edit entry (after the forced login of an anonymous user),
// the scale refusals, the report before a validation, the validation sent
// with "EditionTool" and kept until the server has taken it, and cancellation.
class tst_ModifGeomManager : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<OnlineModifGeomFixture>();
        // When this fails in init(), Qt Test skips the test method, so no test runs without a
        // listening server.
        QVERIFY(m_fx->listening);
    }
    void cleanup() { m_fx.reset(); }

    void anEditEntryLoadsTheLayerAndEntersTheEditState()
    {
        ModifGeomFixture::request(ModifGeomFixture::editEntry());
        QVERIFY(QTest::qWaitFor([this] { return m_fx->manager->isEditing(); }, 5000));

        const QList<FakeRequest> sent = m_fx->server.commands("EditLayer");
        QCOMPARE(sent.size(), 1);
        // The whole action text is compared, which fixes the order of its items too. The extent is
        // taken from the map manager, while the output size is the 400 by 600 pixels of the view.
        QCOMPARE(sent.first().value("ACTION"),
                 "EditLayer!NAME=Parcelles!EMPRISE=" + m_fx->mapManager.currentExtentFormattedOrvik()
                     + "!OUTPUTSIZE=400@600!INTERACTIVE=0!LAYER_EDITION=1!LAYER_EDITION_XML=1");
        DrawVectorLayer* layer = m_fx->editLayer();
        QVERIFY(layer);
        QCOMPARE(layer->getFeatures().size(), 2);
        QVERIFY(m_fx->feature(1) && m_fx->feature(2));
        QCOMPARE(m_fx->manager->currentEditedLayer(), LAYER);
        // Comparing with a list of one checks both that the start was announced and that it was
        // announced once.
        QCOMPARE(m_fx->events, QStringList{ModifGeomManagerEvent::EDITION_STARTED});
        QCOMPARE(m_fx->views, QStringList{"MAP_VIEW:modifgeom"});
        QCOMPARE(toastText(), ModifGeomManager::USER_MESSAGE);
    }

    void anAnonymousUserLogsInBeforeTheEditLoads_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("refused to the anonymous account") << false;
        QTest::newRow("allowed by the theme") << true;
    }
    void anAnonymousUserLogsInBeforeTheEditLoads()
    {
        QFETCH(bool, allowed);
        m_fx->manager->setCanEditAsAnonymous(allowed);
        ModifGeomFixture::request(ModifGeomFixture::editEntry());
        // For the refused row the layer name is only remembered, and nothing is sent until the
        // login ends. The test then makes no second request: the LOGIN_FINISHED event alone must
        // resume the loading. The allowed row skips this block and loads at once.
        if (!allowed) {
            QTest::qWait(50);
            QVERIFY(m_fx->server.commands("EditLayer").isEmpty());
            QCOMPARE(m_fx->manager->latestModGeomToLoad(), LAYER);
            Event finished(LoginManagerBase::LOGIN_FINISHED);
            m_fx->login->dispatchEvent(finished);
        }
        QVERIFY(QTest::qWaitFor([this] { return m_fx->manager->isEditing(); }, 5000));
        QCOMPARE(m_fx->server.commands("EditLayer").size(), 1);
        // The remembered name must be cleared in both rows, otherwise a later login could load the
        // layer again.
        QVERIFY(m_fx->manager->latestModGeomToLoad().isNull());
    }

    void aLayerRefusedAtThisScaleLeavesNothingOnTheMap_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        // The current scale of 20000 lies outside the 0 to 5000 range given in the answer.
        QTest::newRow("not visible at scale")
            << QByteArray("<EDITLAYER><notvisibleatscale max=\"5000\" min=\"0\" current=\"20000\"/></EDITLAYER>")
            << ModifGeomManagerBase::NOT_VISIBLE_AT_SCALE_TOAST;
        QTest::newRow("too many objects") << QByteArray("<EDITLAYER><toomanyresults count=\"900\"/></EDITLAYER>")
                                          << ModifGeomManagerBase::TOO_MANY_RESULTS_TOAST;
    }
    void aLayerRefusedAtThisScaleLeavesNothingOnTheMap()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        m_fx->server.setAnswer("EditLayer", answer);
        ModifGeomFixture::request(ModifGeomFixture::editEntry());
        // isEditing() stays false after a refusal, so the return to the plain map view is the sign
        // that the answer has been handled.
        QVERIFY(QTest::qWaitFor([this] { return !m_fx->views.isEmpty(); }, 5000));
        QCOMPARE(m_fx->views, QStringList{"MAP_VIEW"});
        QCOMPARE(toastText(), toast);
        QVERIFY(!m_fx->editLayer());
        QVERIFY(!m_fx->manager->isEditing());
        QVERIFY(m_fx->events.isEmpty());

        // The next request is taken as when nothing happened.
        ModifGeomFixture::request(ModifGeomFixture::editEntry());
        // Only the sending of a second request is checked. It would not go out if the refused
        // layer still counted as being edited or loaded.
        QVERIFY(QTest::qWaitFor([this] { return m_fx->server.commands("EditLayer").size() == 2; }, 5000));
    }

    void aSecondEntryDuringAnEditIsRefused()
    {
        loadEdit();
        // The capture must exist before the request is made, since the refusal is seen only
        // through the log.
        LogCapture log;
        ModifGeomFixture::request(ModifGeomFixture::editEntry("Autre"));
        QTest::qWait(50);
        QVERIFY(log.has("ERROR", ModifGeomManager::ALREADY_EDITING_LOG));
        // The one request is that of loadEdit(); the entry for the other layer sent nothing and
        // left the current edit in place.
        QCOMPARE(m_fx->server.commands("EditLayer").size(), 1);
        QCOMPARE(m_fx->manager->currentEditedLayer(), LAYER);
    }

    void aChangedEditIsConfirmedThenSentAndEndsOnTheServerAnswer()
    {
        loadEdit();
        // The two changes fall in different sections: the drawn polygon becomes feature 3 and is
        // reported as added, while moving a vertex of feature 1 makes that feature edited.
        m_fx->drawPolygon({{651000, 6863000}, {651200, 6863000}, {651200, 6863200}});
        m_fx->moveFirstVertex(1, {650900, 6860900});
        ModifGeomFixture::pressValidate(LAYER);

        ModifGeomReportPopUp* report = m_fx->manager->reportPopUp();
        QVERIFY(report && report->isOpen());
        QCOMPARE(report->alertTitle(), ModifGeomManager::CONFIRM_MESSAGE);
        QStringList lines;
        // The parts come out as added, then edited. Nothing was deleted, so no part is expected
        // for it.
        for (ModifGeomReportPopUpPart* part : report->parts())
            lines << part->type() + " " + part->title();
        QCOMPARE(lines, (QStringList{"added 1 élément ajouté", "edited 1 élément édité"}));
        // Opening the report sends nothing; the command waits for the left button.
        QVERIFY(m_fx->server.commands("EditionTool").isEmpty());

        report->leftButton()->click();
        QVERIFY(QTest::qWaitFor([this] { return m_fx->events.contains(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED); },
                                5000));
        const QList<FakeRequest> sent = m_fx->server.commands("EditionTool");
        QCOMPARE(sent.size(), 1);
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(sent.first());
        QCOMPARE(items.value("MODIFNAME"), LAYER);
        // The space at the end closes the coordinate pair, so a longer number such as 6863000.5
        // would not pass. The id 3_0 follows features 1 and 2 of the sample.
        QVERIFY(items.value("ADDED").startsWith("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@3_0@651000,6863000 "));
        QVERIFY(items.value("EDITED").startsWith("RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@1_0@650900,6860900 "));
        QCOMPARE(items.value("DELETED"), QString(""));
        // Presence is tested with contains() because value() returns a null string for an absent
        // item, which compares equal to an empty one.
        QVERIFY(items.contains("SELECTION"));
        QCOMPARE(items.value("EMPRISE"), m_fx->mapManager.currentExtentFormattedOrvik());

        // The end of the edit is expected twice, and both times before ON_MODIF_GEOM_VALIDATED, so
        // listeners of that last event find the edit already closed. Any change to the unloading
        // steps that adds, drops or moves an event shows up here.
        QCOMPARE(m_fx->events, (QStringList{ModifGeomManagerEvent::EDITION_STARTED,
                                            ModifGeomEvent::ON_MODIF_GEOM_VALIDATION,
                                            ModifGeomManagerEvent::EDITION_ENDED, ModifGeomManagerEvent::EDITION_ENDED,
                                            ModifGeomEvent::ON_MODIF_GEOM_VALIDATED}));
        QCOMPARE(m_fx->validatedAnswer.localName(), QString("EDITIONTOOL"));
        QVERIFY(m_fx->validatedAnswer.root().child("ADDED").child("SHAPE"));
        // The flag stays false even though the edit includes an added polygon.
        QVERIFY(!m_fx->validatedIsAdd);
        QVERIFY(!m_fx->editLayer());
        QVERIFY(!m_fx->manager->isEditing());
        QVERIFY(m_fx->manager->currentEditedLayer().isNull());
    }

    void annullingTheReportKeepsTheEditAsItWas()
    {
        loadEdit();
        m_fx->moveFirstVertex(2, {652010, 6862010});
        ModifGeomFixture::pressValidate(LAYER);
        QVERIFY(m_fx->manager->reportPopUp());
        m_fx->manager->reportPopUp()->rightButton()->click();
        QTest::qWait(50);
        QVERIFY(m_fx->server.commands("EditionTool").isEmpty());
        QVERIFY(m_fx->manager->isEditing());
        // Annulling closes the report but does not undo the drawing: the first vertex of feature 2
        // keeps its new x of 652010.
        QCOMPARE(m_fx->feature(2)->geometries().first()->pointsSys().first()->x, 652010.0);
        // The validation event is absent too, so it is sent on confirmation and not when the
        // report opens.
        QCOMPARE(m_fx->events, QStringList{ModifGeomManagerEvent::EDITION_STARTED});
    }

    void aValidationWithoutChangeIsSentWithEmptySections()
    {
        loadEdit();
        ModifGeomFixture::pressValidate(LAYER);
        // With no change there is nothing to confirm, so no report opens and pressing validate
        // sends the command directly.
        QVERIFY(!m_fx->manager->reportPopUp());
        QVERIFY(QTest::qWaitFor([this] { return m_fx->events.contains(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED); },
                                5000));
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(m_fx->server.commands("EditionTool").first());
        // Untouched sections differ in form: ADDED and EDITED carry the formatter's empty text,
        // while DELETED is an empty string.
        QCOMPARE(items.value("ADDED"), EMPTY_TEXT);
        QCOMPARE(items.value("EDITED"), EMPTY_TEXT);
        QCOMPARE(items.value("DELETED"), QString(""));
    }

    void aFailedValidationKeepsTheEditToSendItAgain_data()
    {
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<int>("count");
        QTest::newRow("ERROR answer") << FakeFault::error(12) << 1;
        // The first sending and every resend must fail before the exchange is given up, hence one
        // fault more than the number of resends: with 3 resends it would take 4. An ERROR answer,
        // in the row above, is final at the first reply, so one fault is enough.
        QTest::newRow("exchanges given up") << FakeFault::status(500) << RequestManager::MAX_RESENDS + 1;
    }
    void aFailedValidationKeepsTheEditToSendItAgain()
    {
        QFETCH(FakeFault, fault);
        QFETCH(int, count);
        loadEdit();
        m_fx->drawPolygon({{651000, 6863000}, {651200, 6863000}, {651200, 6863200}});
        m_fx->server.failCommand("EditionTool", fault, count);
        ModifGeomFixture::pressValidate(LAYER);
        m_fx->manager->reportPopUp()->leftButton()->click();
        // The failure message is what to wait for, since the validated event does not come in this
        // case.
        QVERIFY(QTest::qWaitFor([this] { return alertTexts(m_fx->window).contains(ModifGeomManager::VALIDATION_FAILED_MESSAGE); },
                                5000));
        QVERIFY(!m_fx->events.contains(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED));
        QVERIFY(m_fx->manager->isEditing());
        QVERIFY(!m_fx->manager->isValidationInFlight());
        // Two features were loaded and one was drawn, so three remain: the failure loses nothing
        // of the edit.
        QCOMPARE(m_fx->editLayer()->getFeatures().size(), 3);
        QCOMPARE(m_fx->views.last(), QString("MAP_VIEW:modifgeom"));

        // Sent again, the same edit goes through.
        m_fx->server.clearRequests();
        // No polygon is drawn again before this second press, so the shape found in the command
        // below can only come from the edit that was kept.
        ModifGeomFixture::pressValidate(LAYER);
        m_fx->manager->reportPopUp()->leftButton()->click();
        QVERIFY(QTest::qWaitFor([this] { return m_fx->events.contains(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED); },
                                5000));
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(m_fx->server.commands("EditionTool").first());
        QVERIFY(items.value("ADDED").contains("NOSHAPE@3_0@651000,6863000 "));
        QVERIFY(!m_fx->editLayer());
    }

    void cancellingDropsTheEditWithoutCommand()
    {
        loadEdit();
        m_fx->drawPolygon({{651000, 6863000}, {651200, 6863000}, {651200, 6863200}});
        ModifGeomFixture::pressCancel(LAYER);
        // Leaves time for a command to reach the server, so that the empty list below means
        // something.
        QTest::qWait(50);
        QVERIFY(m_fx->server.commands("EditionTool").isEmpty());
        QVERIFY(!m_fx->editLayer());
        QVERIFY(!m_fx->manager->isEditing());
        QVERIFY(m_fx->manager->currentEditedLayer().isNull());
        // The manager's own listener unloads before later listeners hear of the cancellation.
        QCOMPARE(m_fx->events, (QStringList{ModifGeomManagerEvent::EDITION_STARTED,
                                            ModifGeomManagerEvent::EDITION_ENDED,
                                            ModifGeomEvent::ON_MODIF_GEOM_CANCELLATION}));
    }

    void aDrawLayerReplacingTheEditLayerEndsTheEdit()
    {
        loadEdit();
        pugi::xml_document shapes;
        // The answer names the layer and its extent but holds no shapes, which lets the last check
        // tell the replacement from the edited layer and its two features.
        shapes.load_string("<EDITLAYER><emprise x0=\"650000\" y0=\"6860000\" w=\"1000\" h=\"1000\"/>"
                           "<couche><nom>Parcelles</nom></couche></EDITLAYER>");
        m_fx->mapManager.addDrawLayer(LAYER, shapes.document_element(), true);
        // Read without waiting: the edit ends within addDrawLayer() itself.
        QVERIFY(!m_fx->manager->isEditing());
        QVERIFY(m_fx->manager->currentEditedLayer().isNull());
        // The replacement stays on the map.
        QVERIFY(m_fx->editLayer());
        QVERIFY(m_fx->editLayer()->getFeatures().isEmpty());
    }

    void anEditPinsEveryVertexWhileTheOtherPinsHide()
    {
        // The registry and the factory are locals while the fixture lives until cleanup(), so the
        // registry is taken back from the manager on the last line, before it is destroyed.
        MultiMarkerManager registry;
        registry.setMapManager(&m_fx->mapManager);
        auto* markers = new OverlayCanvas();
        m_fx->scene.addItem(markers);
        markers->setSize(400, 600);
        MarkerManagerFactory factory;
        factory.setMarkersContainer(markers);
        // Both are handed over before loadEdit(), so that they are in place when the edit starts
        // and its pins are made.
        m_fx->manager->setMarkerManagerFactory(&factory);
        m_fx->manager->setMultiMarkerManager(&registry);

        loadEdit();
        ModifGeomMarkerManager* pins = m_fx->manager->modifGeomMarkerManager();
        QVERIFY(pins);
        QCOMPARE(registry.markerManager(ModifGeomManager::MODIF_GEOM_MARKER_MANAGER_ID), pins);
        // The pins carry the layer's name as their id, although the registry finds them under a
        // fixed key.
        QCOMPARE(pins->id(), LAYER);
        QCOMPARE(pins->geometryType(), GeometryType::POLYGON);
        QCOMPARE(pins->markersContainer(), markers);
        QCOMPARE(pins->getMarkers().size(), 8);

        QStringList relayed;
        // The listener sits on the edit manager while the event below is dispatched on the pins,
        // so it is heard only if the manager passes it on.
        m_fx->manager->addEventListener(ModifGeomManagerEvent::ON_START_DRAGGING,
                                        [&relayed](Event& e) { relayed << e.type(); });
        ModifGeomManagerEvent grab(ModifGeomManagerEvent::ON_START_DRAGGING);
        pins->dispatchEvent(grab);
        QCOMPARE(relayed, QStringList{ModifGeomManagerEvent::ON_START_DRAGGING});

        ModifGeomFixture::pressCancel(LAYER);
        // Cancelling empties the marker manager but does not destroy it, so the same pointer can
        // be used and compared after the next load.
        QVERIFY(pins->getMarkers().isEmpty());
        // The next edit reuses the same pins.
        loadEdit();
        QCOMPARE(m_fx->manager->modifGeomMarkerManager(), pins);
        QCOMPARE(pins->getMarkers().size(), 8);
        m_fx->manager->setMultiMarkerManager(nullptr);
    }

    // Code 1 gives a polygon even with a 0 after it, 2 gives a line and 0 a point. An unknown
    // code, an empty list and no list at all fall back to a point, so the caller gets a usable
    // type in each case.
    void geometryCodesChooseTheShapeThatHoldsCreate_data()
    {
        QTest::addColumn<std::optional<QList<int>>>("codes");
        QTest::addColumn<int>("type");
        QTest::newRow("polygon") << std::optional<QList<int>>(QList<int>{1, 0}) << GeometryType::POLYGON;
        QTest::newRow("line") << std::optional<QList<int>>(QList<int>{2}) << GeometryType::LINESTRING;
        QTest::newRow("point") << std::optional<QList<int>>(QList<int>{0}) << GeometryType::POINT;
        QTest::newRow("empty") << std::optional<QList<int>>(QList<int>{}) << GeometryType::POINT;
        QTest::newRow("unknown") << std::optional<QList<int>>(QList<int>{7}) << GeometryType::POINT;
        QTest::newRow("none") << std::optional<QList<int>>() << GeometryType::POINT;
    }
    void geometryCodesChooseTheShapeThatHoldsCreate()
    {
        QFETCH(std::optional<QList<int>>, codes);
        QFETCH(int, type);
        QCOMPARE(ModifGeomManager::geometryTypeForCodes(codes), type);
    }

private:
    // Returns once the layer is loaded and the edit is open, so callers can draw, move vertices or
    // press validate straight away.
    void loadEdit()
    {
        ModifGeomFixture::request(ModifGeomFixture::editEntry());
        QVERIFY(QTest::qWaitFor([this] { return m_fx->manager->isEditing(); }, 5000));
    }

    std::unique_ptr<OnlineModifGeomFixture> m_fx;
};

// Supplies main() with an application object and runs the private slots as tests. The .moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_ModifGeomManager)
#include "tst_ModifGeomManager.moc"
