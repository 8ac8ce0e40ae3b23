/*
 * Checks how the sheet manager is wired into the application and what makes it ask for a sheet to
 * be opened. The wiring test compares pointers after both installers have run. The two
 * table-driven tests load a theme first, then listen for OPEN_INFO and stop the event there,
 * recording its flags instead of letting it go on to later listeners. One of them starts from an
 * action on the navigator, the other from a save answer handed directly to validateEntriesHandler.
 */
#include "../app/ShellTestSupport.h"
#include "../app/SheetBodyDouble.h"

#include "app/shell/ActionEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/plugins/PluginManager.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/FicheInfoFactory.h"
#include "infosheet/sheet/FicheInfoManager.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/build/MapInstaller.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/VyAlert.h"

// The sheet manager as the running client holds it: one manager for the
// application object, the plugins and the bubbles, and the screen requests
// (the action GET_INFO_SHEET) turned into its open requests.
class tst_InfoSheetInstaller : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        // The map goes in before the sheets; the wiring test expects the bubble manager and the
        // sheet manager to know each other once both are installed.
        MapInstaller::install(*f.app);
        InfoSheetInstaller::install(*f.app);
    }
    void cleanup() { f.tearDown(); }

    void oneManagerServesTheApplicationThePluginsAndTheBubbles();
    void screenRequestOpensForEditionWhen_data();
    void screenRequestOpensForEditionWhen();
    void savedJoinedAdditionReopensOnlyForListedSheets_data();
    void savedJoinedAdditionReopensOnlyForListedSheets();

private:
    // Null if the application holds some other implementation, which the first test checks before
    // it uses the result.
    FicheInfoManager* manager() const { return dynamic_cast<FicheInfoManager*>(f.app->ficheInfoManager); }
    ShellFixture f;
};

void tst_InfoSheetInstaller::oneManagerServesTheApplicationThePluginsAndTheBubbles()
{
    FicheInfoManager* sheets = manager();
    QVERIFY(sheets);
    // These are pointer comparisons: the plugins and the bubbles must share the very same manager,
    // not an equal one.
    QCOMPARE(f.app->pluginManager->ficheInfoManager(), f.app->ficheInfoManager);
    QVERIFY(f.app->infoBubbleManager);
    QCOMPARE(f.app->infoBubbleManager->ficheInfoManager(), f.app->ficheInfoManager);
    QVERIFY(f.app->ficheInfoFactory);
    // The cast brings both sides to the same interface pointer type, which QCOMPARE needs.
    QCOMPARE(sheets->ficheInfoFactory(), static_cast<IFicheInfoFactory*>(f.app->ficheInfoFactory));
    QCOMPARE(sheets->applicationTheme(), f.app->applicationTheme);
    QCOMPARE(sheets->infoSheetPersistorManager(), f.app->infoSheetPersistorManager);
    QCOMPARE(sheets->modifGeomPersistorManager(), f.app->modifGeomPersistorManager);
    QCOMPARE(sheets->mapSize(), QStringLiteral("600@400"));
}

void tst_InfoSheetInstaller::screenRequestOpensForEditionWhen_data()
{
    QTest::addColumn<QByteArray>("capabilities");
    QTest::addColumn<QVariant>("context");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("edition");

    // A context that is a plain string, so it carries no isEdition entry.
    const QVariant none = QStringLiteral("NEW_VIEW");
    const QVariant editing = QVariantMap{{"isEdition", true}};
    QTest::newRow("no rule: viewing") << QByteArray() << none << "12" << false;
    QTest::newRow("the geocoding asks for it") << QByteArray() << editing << "12" << true;
    QTest::newRow("context says no") << QByteArray() << QVariant(QVariantMap{{"isEdition", false}}) << "12" << false;
    QTest::newRow("theme: every sheet") << QByteArray("infoSheetEditionAuto=\"*\"") << none << "12" << true;
    // The list is separated by double bars. The test names its object Ecoles, which is one of the
    // two entries, so the sheet opens for edition.
    QTest::newRow("theme: listed sheet") << QByteArray("infoSheetEditionAuto=\"Voirie||Ecoles\"") << none << "12"
                                         << true;
    // Names must match whole: Ecole is only the beginning of Ecoles, so the sheet opens for
    // viewing.
    QTest::newRow("theme: other sheets") << QByteArray("infoSheetEditionAuto=\"Voirie||Ecole\"") << none << "12"
                                         << false;
    // The prefix of the id is enough by itself, with neither a theme rule nor a context asking for
    // edition.
    QTest::newRow("object added offline") << QByteArray() << none << "ID_ADDITION_PREFIX_9f2c" << true;
}

void tst_InfoSheetInstaller::screenRequestOpensForEditionWhen()
{
    QFETCH(QByteArray, capabilities);
    QFETCH(QVariant, context);
    QFETCH(QString, id);
    QFETCH(bool, edition);

    // The theme must be loaded before the action is sent, since the rule is taken from it. An
    // empty rule gives an element without attributes.
    QVERIFY(f.loadTheme("<CAPABILITIES " + capabilities + "/>"));
    QList<QPair<bool, IFicheInfo*>> opened;
    f.app->ficheInfoManager->addEventListener(
        FicheInfoEvent::OPEN_INFO,
        [&opened](Event& e) {
            const auto& request = static_cast<FicheInfoEvent&>(e);
            opened << qMakePair(request.isEdition(), request.view());
            e.stopImmediatePropagation();
        },
        10);
    auto srm = std::make_shared<SearchResultModel>();
    srm->setInfoName(QStringLiteral("Ecoles"));
    srm->setChampGeo(id);
    ActionEvent action(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_INFO_SHEET, QVariant::fromValue(srm), context);
    // Sent through the navigator as a screen would do. Dispatching is synchronous, so the list can
    // be compared right after.
    f.app->navigator()->dispatchEvent(action);
    // Exactly one request is expected, and it names no body to fill.
    QCOMPARE(opened, (QList<QPair<bool, IFicheInfo*>>{{edition, nullptr}}));
}

void tst_InfoSheetInstaller::savedJoinedAdditionReopensOnlyForListedSheets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("listed: the add form again") << "Classes" << true;
    QTest::newRow("not listed: back to the map") << "Travaux" << false;
}

void tst_InfoSheetInstaller::savedJoinedAdditionReopensOnlyForListedSheets()
{
    QFETCH(QString, sheet);
    QFETCH(bool, reopened);

    QVERIFY(f.loadTheme("<INTERFACE joinDataValidateContinue=\"Voirie||Classes\"/>"));
    QList<bool> opened;
    f.app->ficheInfoManager->addEventListener(
        FicheInfoEvent::OPEN_INFO,
        [&opened](Event& e) {
            opened << static_cast<FicheInfoEvent&>(e).isEdition();
            e.stopImmediatePropagation();
        },
        10);
    // Both doubles live on the stack and outlast the handler call; body points to opener as the
    // sheet it was opened from.
    SheetBodyDouble opener;
    SheetBodyDouble body;
    body.adding = true;
    body.openedFrom = &opener;
    body.result->setInfoName(sheet);
    manager()->validateEntriesHandler(XmlAnswer::parseText("<RESULT><CODE>1</CODE></RESULT>"), &body);

    // Whatever the sheet, the opener is reloaded once, while the added record's own body leaves
    // the adding state without a reload.
    QCOMPARE(opener.reloads, 1);
    QVERIFY(!body.adding);
    QCOMPARE(body.reloads, 0);
    QCOMPARE(opened, reopened ? QList<bool>{true} : QList<bool>{});
    // Classes is in the list, so its body stays and is opened again for edition. Travaux is not,
    // so its body is removed once and nothing is opened.
    QCOMPARE(body.removals, reopened ? 0 : 1);
    // There may be no light pop-up at all, so the pointer is tested before its text.
    const bool toast = VyAlert::lightPopUp()
                       && VyAlert::lightPopUp()->alertText() == QStringLiteral("Mise à jour a été effectuée avec succès");
    QCOMPARE(toast, reopened);
}

QTEST_MAIN(tst_InfoSheetInstaller)
#include "tst_InfoSheetInstaller.moc"
