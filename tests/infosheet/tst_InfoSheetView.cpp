/*
 * Tests the sheet screen alone, with recorders standing where the manager and the application's
 * actions would act. openScreen navigates to it as the client does, fill plays the part of the
 * manager's answer, and the tests then click buttons or send events and compare what
 * RecordingSheetManager, actions and openedLinks have noted. The sheet action is stopped in init's
 * listener, so a body stays empty until fill is called. Closed screens are deleted later, so tests
 * that look for their end first send the deferred deletions.
 */
#include "RecordingProxSearches.h"
#include "SheetScreenDoubles.h"

#include "../app/ShellTestSupport.h"
#include "app/shell/ActionEvent.h"
#include "app/widgets/BackButton.h"
#include "app/ports/ContextConstants.h"
#include "app/shell/MobileConstants.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "map/bubbles/InfoBubbleFicheInfoEvent.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/MGESearchResultModel.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// The parts of an action that tests compare, copied out because the event lasts only as long as
// its dispatch.
struct SeenAction {
    QString id;
    QVariant data;
    QVariant params;
};

} // namespace

// One object serves all the tests, so init rebuilds the shell and the manager and empties the
// recorded lists each time. An override set by a test is undone in both init and cleanup.
class TestInfoSheetView : public QObject {
    Q_OBJECT

    ShellFixture shell;
    // Owned here while the application keeps a bare pointer to it, which fixes the order in
    // cleanup.
    std::unique_ptr<RecordingSheetManager> manager;
    QList<SeenAction> actions;
    // Filled only by the openLink service that the link test supplies.
    QStringList openedLinks;

    // Opens the sheet screen as the application does, for `data`.
    InfoSheetView* openScreen(const QVariant& data, const QVariant& params = {})
    {
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, data, params);
        shell.app->navigator()->dispatchEvent(go);
        // Null when the active view is not a sheet screen.
        auto* screen = qobject_cast<InfoSheetView*>(shell.navigator()->activeView());
        return screen;
    }
    // Bottom of the stack first, so last() is the screen on top.
    QList<InfoSheetView*> sheetScreens() const
    {
        QList<InfoSheetView*> screens;
        for (View* view : shell.navigator()->views()) {
            if (auto* screen = qobject_cast<InfoSheetView*>(view))
                screens.append(screen);
        }
        return screens;
    }
    // Fills the screen's body as the manager does after an answer.
    void fill(InfoSheetView* screen, bool isEdition, const FicheInfoDataBasePtr& record, bool isForAdding = false)
    {
        // The record is handed over last, when the body already knows its manager, its object and
        // its mode.
        FicheInfo* body = screen->ficheInfo();
        body->setFicheInfoManager(manager.get());
        body->setSrm(screen->srm());
        body->setIsEdition(isEdition);
        body->setIsForAdding(isForAdding);
        body->setDataToLoad(record);
    }
    // Opens a screen and fills it with a one-row sheet, ready for a click on one of its buttons.
    InfoSheetView* openFilled(const SearchResultModelPtr& object, bool isEdition, bool isForAdding = false)
    {
        InfoSheetView* screen = openScreen(QVariant::fromValue(object));
        fill(screen, isEdition, sheetRecord({std::make_shared<StubRow>("Nom", QVariantList{"A"})}, true, true),
             isForAdding);
        // Forgets what opening and filling recorded, so that types() lists only what the test
        // itself causes.
        manager->seen.clear();
        return screen;
    }
    // findChildren searches the container at all depths, so the buttons are found whatever layout
    // widgets lie between.
    QList<QPushButton*> linkButtons(InfoSheetView* screen) const
    {
        return screen->linkContainer()->findChildren<QPushButton*>();
    }

private slots:
    void init()
    {
        shell.setUp();
        InfoSheetInstaller::install(*shell.app);
        manager = std::make_unique<RecordingSheetManager>();
        // Must follow the install: the recorder takes the place of the application's manager, and
        // the screens opened later send their requests to it.
        shell.app->ficheInfoManager = manager.get();
        actions.clear();
        openedLinks.clear();
        shell.app->navigator()->addEventListener(
            ActionEvent::EXECUTE_ACTION,
            [this](Event& event) {
                auto& action = static_cast<ActionEvent&>(event);
                actions.append({action.actionId(), action.data(), action.params()});
                // Stopped here so that the request for a sheet is recorded but not carried out.
                event.stopImmediatePropagation();
            },
            10);
        // A static flag shared by all screens, so it would carry over from one test to the next.
        InfoSheetView::INFO_ICON_HIDDEN_OVERRIDE = false;
    }
    void cleanup()
    {
        InfoSheetView::INFO_ICON_HIDDEN_OVERRIDE = false;
        shell.tearDown();
        // Destroyed after the shell, because the application still holds a pointer to it during
        // tearDown.
        manager.reset();
    }

    // Each line joins a label and a text with a space. Hiding happens at two levels: an empty
    // second line hides its label, and two empty lines hide the whole header.
    void headerDescribesTheObject_data()
    {
        QTest::addColumn<QStringList>("fields"); // labelField1, display1, labelField2, display2, value
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<bool>("line2Shown");
        QTest::addColumn<bool>("headerShown");

        QTest::newRow("all fields") << QStringList{"Parcelle", "AB 12", "Commune", "Orvik", "v"} << "Parcelle AB 12"
                                    << "Commune Orvik" << true << true;
        // With no label there is no leading space: the line is just Orvik.
        QTest::newRow("only display2") << QStringList{"", "", "", "Orvik", ""} << "" << "Orvik" << true << true;
        // Display2 is empty, so the value takes its place after the label and gives Commune Vik.
        // In the first row display2 is set and the value v is not shown.
        QTest::newRow("value in place of display2")
            << QStringList{"", "AB 12", "Commune", "", "Vik"} << "AB 12" << "Commune Vik" << true << true;
        QTest::newRow("line 2 empty") << QStringList{"Parcelle", "AB 12", "", "", ""} << "Parcelle AB 12" << ""
                                      << false << true;
        QTest::newRow("everything empty") << QStringList{"", "", "", "", ""} << "" << "" << false << false;
    }
    void headerDescribesTheObject()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(bool, line2Shown);
        QFETCH(bool, headerShown);
        auto object = sheetObject(QStringLiteral("12"));
        object->setLabelField1(fields[0]);
        object->setDisplay1(fields[1]);
        object->setLabelField2(fields[2]);
        object->setDisplay2(fields[3]);
        object->setValue(fields[4]);

        InfoSheetView* screen = openScreen(QVariant::fromValue(object));
        QVERIFY(screen);

        QCOMPARE(screen->labelChamp1()->text(), line1);
        QCOMPARE(screen->labelChamp2()->text(), line2);
        // isVisibleTo asks whether the label would show if the screen did, so the result does not
        // depend on the window being on display.
        QCOMPARE(screen->labelChamp2()->isVisibleTo(screen), line2Shown);
        QCOMPARE(screen->topContainer()->isVisibleTo(screen), headerShown);
        // An empty object changes nothing.
        screen->setSrm(nullptr);
        // The null object is refused as a whole: the former object and its header text both stay.
        QCOMPARE(screen->srm(), object);
        QCOMPARE(screen->labelChamp1()->text(), line1);
    }

    // The parameters of the navigation become the screen's context, which is sent on with the
    // request for the sheet.
    void creationAsksForTheSheetWithTheContext_data()
    {
        QTest::addColumn<QVariant>("params");
        QTest::addColumn<QVariant>("context");

        // Without parameters the context falls back to NEW_VIEW, so the request always carries
        // one.
        QTest::newRow("no parameters") << QVariant() << QVariant(ContextConstants::NEW_VIEW);
        const QVariant edition = QVariantMap{{InfoSheetView::CONTEXT_IS_EDITION, true}};
        QTest::newRow("geocoding's edition") << edition << edition;
    }
    void creationAsksForTheSheetWithTheContext()
    {
        QFETCH(QVariant, params);
        QFETCH(QVariant, context);
        const SearchResultModelPtr object = sheetObject(QStringLiteral("12"));

        InfoSheetView* screen = openScreen(QVariant::fromValue(object), params);

        QCOMPARE(screen->context(), context);
        // One request is sent by the opening itself, with no further call from the test.
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().id, MobileConstants::GET_INFO_SHEET);
        // Compares shared pointers: the request carries the same object, not a copy.
        QCOMPARE(actions.first().data.value<SearchResultModelPtr>(), object);
        QCOMPARE(actions.first().params, context);
    }

    // A string converts to no search result, so the screen still opens but stays idle, with its
    // header hidden.
    void dataWithoutAnObjectRequestsNothing()
    {
        InfoSheetView* screen = openScreen(QVariant(QStringLiteral("pas un objet")));
        QVERIFY(screen);
        QVERIFY(actions.isEmpty());
        QVERIFY(!screen->topContainer()->isVisibleTo(screen));
    }

    // A GET_VIEW event without a view works as a question: the listening screen writes its body
    // into the event, then sends GET_DATA with the same object, mode and join parameters. Both
    // have happened when dispatchEvent returns, so they can be checked at once.
    void shownScreenSuppliesItsBodyToRequestsWithoutOne()
    {
        InfoSheetView* screen = openScreen(QVariant::fromValue(sheetObject(QStringLiteral("12"))));
        const SearchResultModelPtr asked = sheetObject(QStringLiteral("7"), QStringLiteral("Réseaux"));
        auto join = std::make_shared<UIFicheInfoJoinParameters>();

        FicheInfoEvent getView(FicheInfoEvent::GET_VIEW, asked, nullptr, true, join);
        manager->dispatchEvent(getView);

        QCOMPARE(getView.view(), screen->ficheInfo());
        QCOMPARE(manager->types(), QStringList{FicheInfoEvent::GET_DATA});
        const RecordingSheetManager::Seen& getData = manager->seen.first();
        // The object asked for differs from the one the screen was opened with; the request's
        // object must be passed on, not the screen's own.
        QCOMPARE(getData.srm, asked);
        QCOMPARE(getData.view, screen->ficheInfo());
        QVERIFY(getData.isEdition);
        QCOMPARE(getData.joinParams, join);
    }

    // Follows the right to answer requests from one screen to the next and back. Covering the
    // first screen silences it, and removing the second gives it its turn again.
    void joinedRecordOpensASecondScreenThatTakesTheRequests()
    {
        InfoSheetView* first = openScreen(QVariant::fromValue(sheetObject(QStringLiteral("12"))));
        const SearchResultModelPtr joined = sheetObject(QStringLiteral("3"), QStringLiteral("Propriétaires"));

        // This navigation is sent to the manager and not to the navigator, and must still end in a
        // second screen. The data holds the joined object together with the body it is opened
        // from.
        NavigationEvent goTo(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW,
                             InfoSheetView::navigationData(joined, first->ficheInfo()));
        manager->dispatchEvent(goTo);

        QCOMPARE(sheetScreens().size(), 2);
        InfoSheetView* second = sheetScreens().last();
        QCOMPARE(second->srm(), joined);
        QCOMPARE(second->ficheInfo()->opener(), first->ficheInfo());
        QVERIFY(!first->isListening());
        QCOMPARE(actions.last().data.value<SearchResultModelPtr>(), joined);

        // Only the second screen may answer now; if the first were still listening, the event
        // could come back with the wrong body.
        FicheInfoEvent getView(FicheInfoEvent::GET_VIEW, joined);
        manager->dispatchEvent(getView);
        QCOMPARE(getView.view(), second->ficheInfo());

        // Back on the first screen, the requests are its own again.
        second->close();
        QCoreApplication::processEvents();
        // Closing a view deletes it later, and processEvents alone does not reliably run such
        // deletions, so they are sent explicitly before the screens are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(sheetScreens(), QList<InfoSheetView*>{first});
        QVERIFY(first->isListening());
        FicheInfoEvent again(FicheInfoEvent::GET_VIEW, joined);
        manager->dispatchEvent(again);
        QCOMPARE(again.view(), first->ficheInfo());
    }

    // A covered screen comes back later with the same sheet, so its elements must stay usable; a
    // popped one disposes of them exactly once.
    void leavingReleasesTheElementsCoveringKeepsThem_data()
    {
        QTest::addColumn<bool>("popped");
        QTest::addColumn<int>("disposals");

        QTest::newRow("popped") << true << 1;
        QTest::newRow("covered by a joined record") << false << 0;
    }
    void leavingReleasesTheElementsCoveringKeepsThem()
    {
        QFETCH(bool, popped);
        QFETCH(int, disposals);
        InfoSheetView* screen = openScreen(QVariant::fromValue(sheetObject(QStringLiteral("12"))));
        // The test keeps its own shared pointer, so the counter can still be read after the screen
        // and its record are gone.
        auto field = std::make_shared<StubRow>(QStringLiteral("Nom"), QVariantList{QStringLiteral("A")});
        fill(screen, false, sheetRecord({field}));

        // Either closes the screen or puts a joined record's screen over it; the covered screen
        // stays in the stack, hence two screens at the end.
        if (popped)
            screen->close();
        else
            openScreen(InfoSheetView::navigationData(sheetObject(QStringLiteral("3")), screen->ficheInfo()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(field->disposals, disposals);
        QCOMPARE(sheetScreens().size(), popped ? 0 : 2);
    }

    // The mode chooses between two pairs of buttons: edit and delete in viewing, validate and
    // cancel in edition.
    void buttonsFollowTheSheetFlags_data()
    {
        QTest::addColumn<bool>("isEdition");
        QTest::addColumn<bool>("hideEditOverride");
        QTest::addColumn<QList<bool>>("visible"); // edit, delete, validate, cancel

        QTest::newRow("viewing") << false << false << QList<bool>{true, true, false, false};
        QTest::newRow("editing") << true << false << QList<bool>{false, false, true, true};
        // The setting takes away the edit button only; delete stays available.
        QTest::newRow("edit button hidden by setting") << false << true << QList<bool>{false, true, false, false};
    }
    void buttonsFollowTheSheetFlags()
    {
        QFETCH(bool, isEdition);
        QFETCH(bool, hideEditOverride);
        QFETCH(QList<bool>, visible);
        // Set before the screen is opened, so that it already holds when the buttons are first
        // worked out.
        InfoSheetView::INFO_ICON_HIDDEN_OVERRIDE = hideEditOverride;

        InfoSheetView* screen = openScreen(QVariant::fromValue(sheetObject(QStringLiteral("12"))));
        // Nothing to act on before a sheet is there.
        for (QPushButton* button :
             {screen->editionButton(), screen->deleteButton(), screen->validButton(), screen->cancelButton()})
            QVERIFY(!screen->isContentVisible(button));
        // The record has no rows, which shows that the buttons depend on the flags and not on the
        // content.
        fill(screen, isEdition, sheetRecord({}, true, true));

        const QList<bool> shown{screen->isContentVisible(screen->editionButton()),
                                screen->isContentVisible(screen->deleteButton()),
                                screen->isContentVisible(screen->validButton()),
                                screen->isContentVisible(screen->cancelButton())};
        QCOMPARE(shown, visible);
        // Back and close are there in both modes, so the user can leave the sheet in either.
        QVERIFY(screen->isContentVisible(screen->backButton()));
        QVERIFY(screen->isContentVisible(screen->closeButton()));
    }

    // The screen changes nothing itself on these clicks. Edit becomes an OPEN_INFO for the same
    // body with the edition flag set, and validate hands the object and its elements to the
    // manager.
    void editAndValidateGoToTheManager()
    {
        const SearchResultModelPtr object = sheetObject(QStringLiteral("12"));
        InfoSheetView* screen = openFilled(object, false);

        screen->editionButton()->click();
        QCOMPARE(manager->types(), QStringList{FicheInfoEvent::OPEN_INFO});
        QCOMPARE(manager->seen.first().view, screen->ficheInfo());
        QVERIFY(manager->seen.first().isEdition);

        // The sheet was filled for viewing, where this button is not shown; click() works on a
        // hidden button as long as it is enabled.
        screen->validButton()->click();
        QCOMPARE(manager->validated.size(), 1);
        QCOMPARE(manager->validated.first().srm, object);
        // The elements are those of the loaded record, in the same order.
        QCOMPARE(manager->validated.first().elements, screen->ficheInfo()->dataToLoad()->ficheInfoComps());
    }

    // Cancelling an added object closes its screen, while cancelling the edit of an existing one
    // keeps it. Only an id that has the addition prefix and a hash after it also leads to a
    // removal.
    void cancel_data()
    {
        QTest::addColumn<bool>("isForAdding");
        QTest::addColumn<QString>("champGeo");
        QTest::addColumn<bool>("pendingEditResult");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("removedHashes");

        // The hash is what follows the prefix: ID_ADDITION_PREFIX_a1b2 gives a1b2.
        QTest::newRow("shape added offline") << true << "ID_ADDITION_PREFIX_a1b2" << false << true
                                             << QStringList{"a1b2"};
        // Same id as above, but the object is an MGESearchResultModel: the form closes and the
        // pending edit must not be removed.
        QTest::newRow("pending edit opened from its marker")
            << true << "ID_ADDITION_PREFIX_a1b2" << true << true << QStringList();
        // Nothing follows the prefix, so there is no hash to remove and the form only closes.
        QTest::newRow("prefix without hash") << true << "ID_ADDITION_PREFIX_" << false << true << QStringList();
        QTest::newRow("joined add form") << true << "" << false << true << QStringList();
        QTest::newRow("existing object's edit form") << false << "12" << false << false << QStringList();
    }
    void cancel()
    {
        QFETCH(bool, isForAdding);
        QFETCH(QString, champGeo);
        QFETCH(bool, pendingEditResult);
        QFETCH(bool, closed);
        QFETCH(QStringList, removedHashes);
        // The choice of class is the only difference between the two cases; both are then handled
        // through the base pointer.
        SearchResultModelPtr object = pendingEditResult ? std::make_shared<MGESearchResultModel>()
                                                        : std::make_shared<SearchResultModel>();
        object->setChampGeo(champGeo);
        object->setInfoName(QStringLiteral("Parcelles"));
        InfoSheetView* screen = openFilled(object, true, isForAdding);
        // The screen may be deleted by the click, so its end is read from this QPointer and the
        // plain pointer is used only when it has stayed.
        QPointer<InfoSheetView> alive(screen);

        screen->cancelButton()->click();
        // Runs the deletion of a closed screen now; otherwise it would still count as alive below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(alive.isNull(), closed);
        QCOMPARE(manager->removedHashes, removedHashes);
        // An existing object's form goes back to viewing, in the same body.
        QCOMPARE(manager->types(), closed ? QStringList() : QStringList{FicheInfoEvent::OPEN_INFO});
        if (!closed) {
            QCOMPARE(manager->seen.first().view, screen->ficheInfo());
            QVERIFY(!manager->seen.first().isEdition);
        }
    }

    // In edition the key does the work of the cancel button and the screen stays. In viewing it
    // leaves and asks nothing of the manager.
    void backKeyCancelsAnEditInsteadOfLeaving_data()
    {
        QTest::addColumn<bool>("isEdition");
        QTest::addColumn<int>("screensLeft");
        QTest::addColumn<QStringList>("requests");

        QTest::newRow("editing") << true << 1 << QStringList{FicheInfoEvent::OPEN_INFO};
        QTest::newRow("viewing") << false << 0 << QStringList();
    }
    void backKeyCancelsAnEditInsteadOfLeaving()
    {
        QFETCH(bool, isEdition);
        QFETCH(int, screensLeft);
        QFETCH(QStringList, requests);
        openFilled(sheetObject(QStringLiteral("12")), isEdition);

        // The key is reported as handled in both modes, whether it cancels or leaves.
        QVERIFY(shell.navigator()->backKeyPressed());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(sheetScreens().size(), screensLeft);
        QCOMPARE(manager->types(), requests);
    }

    // The manager's reply decides the outcome: on a refusal the screen stays and a message is
    // shown, on success the screen closes without one.
    void confirmedDeletion_data()
    {
        QTest::addColumn<bool>("systemDeletes");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("toast");

        QTest::newRow("cannot be carried out") << false << false << InfoSheetView::DELETE_UNAVAILABLE_TEXT;
        QTest::newRow("carried out") << true << true << QString();
    }
    void confirmedDeletion()
    {
        QFETCH(bool, systemDeletes);
        QFETCH(bool, closed);
        QFETCH(QString, toast);
        // Sets the recorder's reply to the removal asked for after the confirmation.
        manager->deletes = systemDeletes;
        RecordingProxSearches searches;
        shell.app->proxSearchManager = &searches;
        const SearchResultModelPtr object = sheetObject(QStringLiteral("12"));
        InfoSheetView* screen = openFilled(object, false);
        QPointer<InfoSheetView> alive(screen);

        screen->deleteButton()->click();
        // The click on delete only opens this pop-up, found among the children of the shell's
        // window. Nothing is removed until its left button is clicked.
        auto* confirm = shell.window->findChild<SimpleConfirmPopUp*>();
        QVERIFY(confirm && confirm->isOpen());
        QCOMPARE(confirm->alertTitle(), InfoSheetView::DELETE_TITLE);
        QCOMPARE(confirm->textContent(), InfoSheetView::DELETE_TEXT);
        confirm->leftButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The manager is asked once in both cases, even when it then refuses.
        QCOMPARE(manager->removalsAsked, QList<SearchResultModelPtr>{object});
        QCOMPARE(alive.isNull(), closed);
        // A removed object leaves the proximity markers, which are asked again.
        QCOMPARE(searches.resets, closed ? QList<bool>{true} : QList<bool>());
        // The recorder is a local of this test, so the application must let go of it before it is
        // destroyed.
        shell.app->proxSearchManager = nullptr;
        LightPopUp* light = VyAlert::lightPopUp();
        // A missing or hidden pop-up counts as empty text, which is what the successful deletion
        // expects.
        QCOMPARE(light && light->isVisible() ? light->alertText() : QString(), toast);
    }

    // Each link gets a button whatever its address; the check comes at the click. A web page and a
    // mail address go to openLink, while a script, a local file and an empty link do not.
    void linksOpenOnlyAcceptedAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shownLabel");
        QTest::addColumn<QStringList>("opened");

        QTest::newRow("web page") << "https://orvik.example/doc" << "Plan" << "Plan"
                                  << QStringList{"https://orvik.example/doc"};
        // An empty label is replaced by the default one, so the button does not stay blank.
        QTest::newRow("no label") << "mailto:mairie@orvik.example" << "" << InfoSheetView::DEFAULT_LINK_LABEL
                                  << QStringList{"mailto:mairie@orvik.example"};
        QTest::newRow("script") << "javascript:alert(1)" << "Voir" << "Voir" << QStringList();
        QTest::newRow("local file") << "file:///etc/passwd" << "Voir" << "Voir" << QStringList();
        QTest::newRow("empty link") << "" << "Rien" << "Rien" << QStringList();
    }
    void linksOpenOnlyAcceptedAddresses()
    {
        QFETCH(QString, link);
        QFETCH(QString, label);
        QFETCH(QString, shownLabel);
        QFETCH(QStringList, opened);
        // The route must be replaced before the screen is opened. The new one builds the screen
        // with this test's services, so an accepted address lands in openedLinks and is not opened
        // for real.
        shell.app->setViewRoute(MobileConstants::INFOSHEET_VIEW, [this](const NavigationEvent& e) {
            InfoSheetView::Services services;
            services.ficheInfoManager = [this] { return manager.get(); };
            services.openLink = [this](const QString& link) {
                openedLinks.append(link);
                return true;
            };
            shell.navigator()->pushView(std::make_unique<InfoSheetView>(services, QVariant()), e.data());
        });
        InfoSheetView* screen = openScreen(QVariant::fromValue(sheetObject(QStringLiteral("12"))));

        // The link arrives as an event on the body, not by a call on the screen; the button is
        // there as soon as the dispatch returns.
        InfoBubbleFicheInfoEvent add(InfoBubbleFicheInfoEvent::ON_ADD_LINK, link, label);
        screen->ficheInfo()->dispatchEvent(add);

        QCOMPARE(linkButtons(screen).size(), 1);
        QCOMPARE(linkButtons(screen).first()->text(), shownLabel);
        linkButtons(screen).first()->click();
        QCOMPARE(openedLinks, opened);
        // The buttons must leave the container at once, as no deferred deletion is run before the
        // check.
        screen->resetLinks();
        QVERIFY(linkButtons(screen).isEmpty());
    }

    // The default pair applies only when the theme has no INFOSHEET section at all.
    void themeColoursReplaceTheGradient_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QColor>("colour1");
        QTest::addColumn<QColor>("colour2");

        QTest::newRow("no section") << QByteArray() << InfoSheetView::DEFAULT_GRADIENT_COLOR1
                                    << InfoSheetView::DEFAULT_GRADIENT_COLOR2;
        // The attributes are hexadecimal with two digits for each component: 0x102030 gives red
        // 0x10, green 0x20 and blue 0x30.
        QTest::newRow("both colours") << QByteArray(R"(<INFOSHEET gradientColor1="0x102030" gradientColor2="0xA0B0C0"/>)")
                                      << QColor(0x102030) << QColor(0xA0B0C0);
        // Once the section exists, a colour it leaves out becomes black and not the default.
        QTest::newRow("one colour given") << QByteArray(R"(<INFOSHEET gradientColor1="0x102030"/>)")
                                          << QColor(0x102030) << QColor(Qt::black);
    }
    void themeColoursReplaceTheGradient()
    {
        QFETCH(QByteArray, section);
        QFETCH(QColor, colour1);
        QFETCH(QColor, colour2);
        // Loaded before the screen is opened, since the screen is expected to have the theme's
        // colours from its creation.
        QVERIFY(shell.loadTheme(section));

        InfoSheetView* screen = openScreen(QVariant::fromValue(sheetObject(QStringLiteral("12"))));

        QCOMPARE(screen->gradientColor1(), colour1);
        QCOMPARE(screen->gradientColor2(), colour2);
    }
};

QTEST_MAIN(TestInfoSheetView)
#include "tst_InfoSheetView.moc"
