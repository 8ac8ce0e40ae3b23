/*
 * Runs the sheet screen inside the whole client against a fake server and checks both what the
 * user sees and which commands were sent. openSheet navigates to the screen and returns before the
 * answer has come; waitForSheet then turns the event loop until the body holds a sheet in the
 * wanted mode. Only after that may row and element look into the body. The tests clear the
 * server's request log just before a step, so that commandWords shows what that step sent. A mode
 * change loads a new record, so row pointers must be fetched again after it.
 */
#include "../app/Screenshots.h"
#include "../map/SampleClientRunTest.h"

#include "FakeInfoSheets.h"
#include "app/widgets/BackButton.h"
#include "app/widgets/LoadingOverlay.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "infosheet/rows/UIFicheInfoTableJoin.h"
#include "protocol/ui/BasicButton.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The sheet screen of the running client over the sample application: the
// sheet comes from the server into the screen, goes to editing and back, and
// a save reaches the server and shows on the reloaded sheet.
class TestInfoSheetScreenRun : public SampleClientRunTest {
    Q_OBJECT

    static SearchResultModelPtr school()
    {
        // The header joins each label with its display text, so the first line reads École Jules
        // Ferry.
        auto srm = std::make_shared<SearchResultModel>();
        srm->setChampGeo(QStringLiteral("12"));
        srm->setInfoName(FakeInfoSheets::SCHOOLS);
        srm->setLabelField1(QStringLiteral("École"));
        srm->setDisplay1(QStringLiteral("Jules Ferry"));
        srm->setLabelField2(QStringLiteral("Commune"));
        srm->setDisplay2(QStringLiteral("Orvik"));
        return srm;
    }
    // The new screen is already the active view when dispatchEvent returns, but its sheet is not
    // there yet. Gives null if the active view is not a sheet screen.
    InfoSheetView* openSheet(const SearchResultModelPtr& object)
    {
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, QVariant::fromValue(object));
        m_run->app->navigator()->dispatchEvent(go);
        return qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
    }
    // Waits for a sheet of that mode laid out in the screen's body and the end
    // of the busy state, its overlay gone from the screen.
    bool waitForSheet(InfoSheetView* screen, bool isEdition)
    {
        // The mode is part of the condition because the old sheet stays in the body after a click:
        // without it, waiting for the edit form could end at once on the viewed sheet. The
        // validate button must be visible in edition and hidden in viewing, hence the comparison
        // with isEdition.
        return MapClientRun::waitFor([this, screen, isEdition] {
            FicheInfo* body = screen->ficheInfo();
            return body->dataToLoad() && body->isEdition() == isEdition && !m_run->app->isLoading()
                && !m_run->app->viewNavigator()->loadingOverlay()->isVisible()
                && screen->isContentVisible(screen->validButton()) == isEdition;
        });
    }
    // Needs a loaded record, so call it after waitForSheet. Elements that are not rows are
    // skipped, and null means that no row has that name. The pointer belongs to the current record
    // and must not be kept across a reload.
    static IUIFicheInfoRow* row(InfoSheetView* screen, const QString& name)
    {
        for (const UIFicheInfoElementPtr& element : screen->ficheInfo()->dataToLoad()->ficheInfoComps()) {
            auto* field = dynamic_cast<IUIFicheInfoRow*>(element.get());
            if (field && field->getName() == name)
                return field;
        }
        return nullptr;
    }
    // Gives the first request with that word, or a default one when there is none.
    FakeRequest command(const QString& word) const
    {
        for (const FakeRequest& request : m_server->requests()) {
            if (request.commandWord == word)
                return request;
        }
        return {};
    }
    // First element of the wanted type, or null. Like row, it needs a loaded record.
    template <class T>
    static T* element(InfoSheetView* screen)
    {
        for (const UIFicheInfoElementPtr& element : screen->ficheInfo()->dataToLoad()->ficheInfoComps()) {
            if (auto* found = dynamic_cast<T*>(element.get()))
                return found;
        }
        return nullptr;
    }
    // Requests without a command word are left out, so the list can be compared exactly with the
    // expected commands, in the order in which the server logged them.
    QStringList commandWords() const
    {
        QStringList words;
        for (const FakeRequest& request : m_server->requests()) {
            if (!request.commandWord.isEmpty())
                words.append(request.commandWord);
        }
        return words;
    }

private slots:
    void init()
    {
        setUpRun(false);
        runToMap();
        // The sheet parts are added once the client has reached the map, before a test opens its
        // first sheet.
        InfoSheetInstaller::install(*m_run->app);
    }
    void cleanup() { tearDownRun(); }

    void sheetIsShownEditedAndSavedOnline()
    {
        InfoSheetView* screen = openSheet(school());
        QVERIFY(screen);
        QVERIFY(waitForSheet(screen, false));
        QCOMPARE(screen->labelChamp1()->text(), QStringLiteral("École Jules Ferry"));
        QCOMPARE(screen->title(), FakeInfoSheets::SCHOOLS);
        QVERIFY(screen->isContentVisible(screen->editionButton()));
        IUIFicheInfoRow* pupils = row(screen, QStringLiteral("EFFECTIF"));
        QVERIFY(pupils);
        QCOMPARE(pupils->getValues(), QVariantList{QStringLiteral("212")});
        QVERIFY(!writeScreenshot(screen, QStringLiteral("infosheet_view")).isEmpty());

        // Cleared here so that the list below holds only what the edit button sends.
        m_server->clearRequests();
        screen->editionButton()->click();
        QVERIFY(waitForSheet(screen, true));
        // Going to edition does not reuse the sheet on screen: it is asked for again, this time
        // with the MAJ flag in its ACTION.
        QCOMPARE(commandWords(), QStringList{QStringLiteral("GetInfo")});
        QVERIFY(command(QStringLiteral("GetInfo")).value(QStringLiteral("ACTION")).contains(QStringLiteral("!MAJ=yes!")));
        QVERIFY(!screen->isContentVisible(screen->editionButton()));
        // The edit form is a new record with new rows, so the earlier pointer is replaced.
        pupils = row(screen, QStringLiteral("EFFECTIF"));
        QVERIFY(pupils && pupils->getIsEditable());
        QVERIFY(!writeScreenshot(screen, QStringLiteral("infosheet_edit")).isEmpty());

        // This changes only the row on screen; the server hears of it when the form is validated.
        pupils->setValues({QStringLiteral("230")});
        m_server->clearRequests();
        screen->validButton()->click();
        QVERIFY(waitForSheet(screen, false));
        // The order matters: the sheet must be read again after the update. The 230 checked next
        // therefore comes from the server's answer and not from the edited row.
        QCOMPARE(commandWords(), (QStringList{QStringLiteral("Update"), QStringLiteral("GetInfo")}));
        QCOMPARE(row(screen, QStringLiteral("EFFECTIF"))->getValues(), QVariantList{QStringLiteral("230")});
        // The same screen throughout.
        QCOMPARE(m_run->app->viewNavigator()->activeView(), screen);
    }

    void joinedRecordOpensOnItsOwnScreenAndHandsTheRequestsBack()
    {
        InfoSheetView* schoolScreen = openSheet(school());
        QVERIFY(waitForSheet(schoolScreen, false));
        auto* classes = element<UIFicheInfoTableJoin>(schoolScreen);
        QVERIFY(classes);

        // The joined record's screen is pushed during this call, so the active view can be read on
        // the next line.
        classes->openRecord(QStringLiteral("1"));
        auto* classScreen = qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
        QVERIFY(classScreen && classScreen != schoolScreen);
        QVERIFY(waitForSheet(classScreen, false));
        QCOMPARE(classScreen->title(), FakeInfoSheets::CLASSES);
        QCOMPARE(row(classScreen, QStringLiteral("NOM_CLASSE"))->getValues(), QVariantList{QStringLiteral("CP A")});
        // The opener ties the class sheet to the school sheet it was opened from.
        QCOMPARE(classScreen->ficheInfo()->opener(), schoolScreen->ficheInfo());
        // Only one of the two screens may listen to the manager, otherwise both would answer a
        // request for a body.
        QVERIFY(classScreen->isListening() && !schoolScreen->isListening());

        // Back on the school's screen, its sheet is still there and the requests are its own.
        classScreen->backButton()->click();
        QVERIFY(MapClientRun::waitFor([this, schoolScreen] {
            return m_run->app->viewNavigator()->activeView() == schoolScreen;
        }));
        QVERIFY(schoolScreen->isListening());
        QCOMPARE(row(schoolScreen, QStringLiteral("EFFECTIF"))->getValues(), QVariantList{QStringLiteral("212")});
        // Editing after the return shows that the school screen's own body is filled again, not
        // that of the class screen.
        schoolScreen->editionButton()->click();
        QVERIFY(waitForSheet(schoolScreen, true));
    }

    // The back key still works while the sheet is asked for; its answer then
    // has no body to fill.
    void answerForAScreenAlreadyLeftIsDropped()
    {
        // Clears the log so that the GetInfo awaited below can only be this sheet's.
        m_server->clearRequests();
        // A QPointer becomes null when its object is destroyed, so the end of the screen can be
        // watched without touching it.
        QPointer<InfoSheetView> screen(openSheet(school()));
        QVERIFY(m_run->app->viewNavigator()->backKeyPressed());
        QVERIFY(MapClientRun::waitFor([&screen] { return screen.isNull(); }));
        // Leaving does not withdraw the request: it still reaches the server, and the busy state
        // must end although the screen is gone.
        QVERIFY(MapClientRun::waitFor([this] {
            return !m_run->app->isLoading() && commandWords().contains(QStringLiteral("GetInfo"));
        }));
        // One more turn of the event loop lets work queued by the answer run before the final
        // check.
        QCoreApplication::processEvents();
        QVERIFY(qobject_cast<MapView*>(m_run->app->viewNavigator()->activeView()));
    }

    void cancelledEditComesBackToViewingAndBackLeaves()
    {
        InfoSheetView* screen = openSheet(school());
        QVERIFY(waitForSheet(screen, false));
        screen->editionButton()->click();
        QVERIFY(waitForSheet(screen, true));

        // The back key cancels the edit: the sheet is shown again, unchanged.
        QVERIFY(m_run->app->viewNavigator()->backKeyPressed());
        QVERIFY(waitForSheet(screen, false));
        QCOMPARE(row(screen, QStringLiteral("EFFECTIF"))->getValues(), QVariantList{QStringLiteral("212")});
        QCOMPARE(m_run->app->viewNavigator()->activeView(), screen);

        // In viewing mode the back button really leaves, so the screen is followed through a
        // QPointer until it is destroyed.
        QPointer<InfoSheetView> alive(screen);
        screen->backButton()->click();
        QVERIFY(MapClientRun::waitFor([&alive] { return alive.isNull(); }));
        QVERIFY(qobject_cast<MapView*>(m_run->app->viewNavigator()->activeView()));
    }
};

QTEST_MAIN(TestInfoSheetScreenRun)
#include "tst_InfoSheetScreenRun.moc"
