/*
 * Runs the client against a fake server and takes the sheet screen through its whole cycle. A test
 * opens a school with a navigation event, asks for the editable version, types into a row and
 * validates; the helpers find every row again through the active view, because each load replaces
 * the sheet's data. Loads and saves finish later, so the steps are joined by waits on a condition
 * rather than by return values. The pool type and the fade duration are statics shared with the
 * client, set before the run starts and put back after it ends.
 */
#include "../map/SampleClientRunTest.h"

#include "app/widgets/LoadingOverlay.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/FicheInfoManager.h"
#include "infosheet/sheet/IFicheInfoData.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "infosheet/rows/ChoiceEntry.h"
#include "app/login/LoginManager.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include "FakeInfoSheets.h"

#include <QLineEdit>

// The running client with the sample application: the sheet screen of a
// school shows the server's sheet, which is edited, validated and saved
// online, or saved into the stores while working offline.
class tst_SheetClientRun : public SampleClientRunTest {
    Q_OBJECT

    InfoSheetView* screen() const
    {
        // Null while another view is active; body() and row() pass that null on, so they can be
        // called inside a wait before the sheet screen exists.
        return qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
    }
    FicheInfo* body() const { return screen() ? screen()->ficheInfo() : nullptr; }
    IFicheInfoManager* sheets() const { return m_run->app->ficheInfoManager; }

    // Gives the first element with this name. The result is null when no sheet is loaded, when no
    // element has the name, and also when the element is not a row, as with a table.
    IUIFicheInfoRow* row(const QString& name) const
    {
        if (!body() || !body()->dataToLoad())
            return nullptr;
        for (const UIFicheInfoElementPtr& element : body()->dataToLoad()->ficheInfoComps())
            if (element->getName() == name)
                return dynamic_cast<IUIFicheInfoRow*>(element.get());
        return nullptr;
    }
    // Reads the first value alone, in its posted form. An empty string can mean a missing row as
    // well as a row without values.
    QString shown(const QString& name) const
    {
        IUIFicheInfoRow* found = row(name);
        return found && !found->getValues().isEmpty() ? ChoiceEntry::postedValue(found->getValues().first())
                                                      : QString();
    }

    // The sheet screen of a school, as a tap on its bubble opens it.
    bool openSchool(const QString& id)
    {
        // The info name and the ident are what the request for the sheet is made of: Ecoles and 12
        // come back as INFONAME and IDENT in the GetInfo command checked further down.
        auto srm = std::make_shared<SearchResultModel>();
        srm->setInfoName(FakeInfoSheets::SCHOOLS);
        srm->setChampGeo(id);
        srm->setDisplay1(QStringLiteral("École"));
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, QVariant::fromValue(srm));
        m_run->app->navigator()->dispatchEvent(go);
        // Both conditions count: the row shows that the sheet has arrived, the loading flag that
        // the screen is ready for the next step.
        return MapClientRun::waitFor([this] { return row("NOM") && !m_run->app->isLoading(); });
    }
    // The messages on screen (pop-ups and the toast) that hold the text.
    int toldCount(const QString& text) const
    {
        int found = 0;
        // Pop-ups are looked up as children of the window, which can include closed ones, so those
        // are left out. The toast is reached through VyAlert and adds at most one.
        for (const BasicPopUp* popUp : m_run->window.findChildren<BasicPopUp*>())
            found += !popUp->isClosed() && popUp->alertText().contains(text) ? 1 : 0;
        const LightPopUp* toast = VyAlert::lightPopUp();
        found += toast && toast->isVisible() && toast->alertText().contains(text) ? 1 : 0;
        return found;
    }
    // The edit button's request, then the validate button's.
    bool edit()
    {
        // The data shown before the request is kept to tell the editable sheet from the one it
        // replaces. Without the comparison, a call made on a sheet already in edition would pass
        // at once.
        const auto before = body()->dataToLoad();
        FicheInfoEvent open(FicheInfoEvent::OPEN_INFO, body()->srm(), body(), true);
        sheets()->dispatchEvent(open);
        return MapClientRun::waitFor([this, before] {
            return body()->dataToLoad() != before && body()->isEdition() && !m_run->app->isLoading();
        });
    }
    void type(const QString& name, const QString& text)
    {
        IUIFicheInfoRow* found = row(name);
        QVERIFY(found && found->getGridItem2());
        // The editor sits somewhere inside the row's second cell, so it is searched for by class.
        // setText() emits textChanged but not textEdited, unlike real typing.
        auto* field = found->getGridItem2()->findChild<QLineEdit*>();
        QVERIFY(field);
        field->setText(text);
    }
    void validate()
    {
        // The srm goes along with the entries, so it must carry the info name of the loaded sheet
        // before the call. The outcome comes later: callers wait for the new sheet or for a
        // message.
        body()->srm()->setInfoName(body()->dataToLoad()->infoName());
        sheets()->validateEntries(body()->dataToLoad()->ficheInfoComps(), body()->srm(), body());
    }

private slots:
    void init()
    {
        // Set ahead of setUpRun() so that the client starts with an online pool and without fades,
        // which would lengthen each wait for the end of loading.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LoadingOverlay::FADE_DURATION = 0;
        setUpRun(false);
        runToMap();
        InfoSheetInstaller::install(*m_run->app);
        // The cast is unchecked and relies on the installer having just put a FicheInfoManager
        // into the application, so it has to follow install().
        static_cast<FicheInfoManager*>(sheets())->setLocalReadDelay(10);
    }
    void cleanup()
    {
        // The run is taken down first, while the test values still hold; the statics outlive it
        // and would otherwise reach the next test.
        tearDownRun();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LoadingOverlay::FADE_DURATION = LoadingOverlay::DEFAULT_FADE_DURATION;
    }

    void aSchoolSheetIsShownEditedAndSavedOnline()
    {
        QVERIFY(openSchool("12"));
        QCOMPARE(shown("NOM"), QStringLiteral("École Jules Ferry"));
        QVERIFY(!body()->isEdition());
        // The part from !PARAMXML on is cut off, so the XML parameter is not compared, just the
        // fixed head of the command.
        QCOMPARE(m_server->commands("GetInfo").last().value("ACTION").section("!PARAMXML", 0, 0),
                 QStringLiteral("GetInfo!EMPRISE=ALL!OUTPUTSIZE=0@0!INFONAME=Ecoles!IDENT=12!CHAMPS1="));

        QVERIFY(edit());
        QVERIFY(row("NOM")->getIsEditable());
        type("NOM", QStringLiteral("École Jean Zay"));
        validate();
        // Saved, then shown again for viewing with the server's new value.
        QVERIFY(MapClientRun::waitFor(
            [this] { return !body()->isEdition() && shown("NOM") == QStringLiteral("École Jean Zay"); }));
        // One validation makes one Update: reloading the sheet for viewing must not send another.
        QCOMPARE(m_server->commands("Update").size(), 1);
        QCOMPARE(m_server->commands("Update").last().value("NOM"), QStringLiteral("École Jean Zay"));
    }

    void aSaveTheServerDidNotCleanlyAcceptStaysInTheFormAndSaysSo_data()
    {
        // Each row uses either a fault or an answer. The first five break the exchange itself and
        // lead to the "not answered" message; the others are well-formed XML that does not amount
        // to a clean acceptance and lead to the "refused" message.
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<QByteArray>("answer"); // the save's answer when no fault is injected
        QTest::addColumn<QString>("told");

        const QString notAnswered = FicheInfoManagerBase::SAVE_NOT_ANSWERED_MESSAGE;
        const QString refused = FicheInfoManagerBase::SAVE_REFUSED_MESSAGE;
        // Fills the fault column of rows that have an answer; the test does not inject it there.
        const FakeFault none = FakeFault::delay(0);
        QTest::newRow("empty body") << FakeFault::emptyBody() << QByteArray() << notAnswered;
        QTest::newRow("broken XML, given up") << FakeFault::brokenXml() << QByteArray() << notAnswered;
        QTest::newRow("service-stopped body") << FakeFault::jsonBody() << QByteArray() << notAnswered;
        QTest::newRow("ERROR code 1") << FakeFault::error(1) << QByteArray() << notAnswered;
        QTest::newRow("ERROR code 65") << FakeFault::error(65) << QByteArray() << notAnswered;
        QTest::newRow("CODE 0") << none << QByteArray("<RESULT><CODE>0</CODE></RESULT>") << refused;
        // This row and the next ones hold a CODE of 1, yet something stands beside it: another
        // child before or after, loose text, or a second code in either case. Finding a 1
        // somewhere is therefore not enough to count as saved.
        QTest::newRow("CODE 1 before another child")
            << none << QByteArray("<RESULT><CODE>1</CODE><ERREUR>verrou</ERREUR></RESULT>") << refused;
        QTest::newRow("CODE 1 after another child")
            << none << QByteArray("<RESULT><ERREUR>verrou</ERREUR><CODE>1</CODE></RESULT>") << refused;
        QTest::newRow("CODE 1 beside a text")
            << none << QByteArray("<RESULT>refus<CODE>1</CODE></RESULT>") << refused;
        QTest::newRow("CODE 1 and code 1") << none << QByteArray("<RESULT><CODE>1</CODE><code>1</code></RESULT>")
                                           << refused;
        QTest::newRow("two CODE 1") << none << QByteArray("<RESULT><CODE>1</CODE><CODE>1</CODE></RESULT>") << refused;
        QTest::newRow("no CODE") << none << QByteArray("<RESULT/>") << refused;
    }
    void aSaveTheServerDidNotCleanlyAcceptStaysInTheFormAndSaysSo()
    {
        QFETCH(FakeFault, fault);
        QFETCH(QByteArray, answer);
        QFETCH(QString, told);
        // Small resend delays keep a save that is sent again before being given up from slowing
        // the test.
        RequestManager::getInstance()->setResendDelays(10, 10);
        QVERIFY(openSchool("12"));
        QVERIFY(edit());
        type("NOM", QStringLiteral("École Jean Zay"));
        // Kept to prove by identity that the failed save leaves the very same form in place
        // instead of loading a new one.
        const auto form = body()->dataToLoad();
        // Taken before setAnswer() replaces it, so that the working save can be put back for the
        // second attempt.
        const FakeServer::Handler saves = m_server->handler("Update");
        if (answer.isEmpty())
            m_server->failCommand("Update", fault);
        else
            m_server->setAnswer("Update", answer);
        validate();
        // Exactly one message: a failure reported both by pop-up and by toast would count 2.
        QVERIFY(MapClientRun::waitFor([this, &told] { return toldCount(told) == 1; }));
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
        // Still the form, with what was typed.
        QVERIFY(body()->isEdition());
        QCOMPARE(body()->dataToLoad(), form);
        QCOMPARE(shown("NOM"), QStringLiteral("École Jean Zay"));
        // The session stays kept alive whatever the save's answer was.
        QVERIFY(m_run->app->loginManager->isKeepAliveRunning());

        // Once the server answers again, the same form saves.
        m_server->clearFaults();
        // clearFaults() ends an injected fault, while a fixed answer needs the former handler
        // back; doing both serves the two kinds of rows.
        m_server->setHandler("Update", saves);
        validate();
        QVERIFY(MapClientRun::waitFor(
            [this] { return !body()->isEdition() && shown("NOM") == QStringLiteral("École Jean Zay"); }));
        // Still 1: the successful save has added no further message of this text.
        QCOMPARE(toldCount(told), 1);
    }

    void aRequiredFieldLeftEmptyStaysInTheForm()
    {
        QVERIFY(openSchool("13"));
        QVERIFY(edit());
        // A single blank must count as empty for a required field.
        type("NOM", QStringLiteral(" "));
        validate();
        // Nothing is expected to change, so there is no condition to wait for; the pause gives a
        // wrongly sent Update time to reach the server.
        QTest::qWait(50);
        QVERIFY(body()->isEdition());
        QVERIFY(m_server->commands("Update").isEmpty());
    }

    void offlineTheSavedSheetStaysInTheStoresAndTheQueue()
    {
        // Offline work reads the package the client downloaded.
        ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
        // The switch runs asynchronously, and the stores are filled only once it is over.
        QVERIFY(MapClientRun::waitFor([] { return !ConnectionPool::getInstance()->isSwitching(); }));
        InfoSheetPersistorManager* stores = m_run->app->infoSheetPersistorManager;
        // Both versions are needed: opening the school reads the viewing one, edit() the edition
        // one.
        for (const bool isEdition : {false, true})
            stores->putInfoSheet(
                XmlAnswer::parseText(FakeInfoSheets().sheetAnswer(FakeInfoSheets::SCHOOLS, "12", isEdition)),
                isEdition);
        // The stores are written in the background, so both versions must be readable before the
        // screen asks for them.
        QVERIFY(MapClientRun::waitFor([stores] {
            return stores->getInfoSheet(FakeInfoSheets::SCHOOLS, "12").isXml()
                   && stores->getInfoSheet(FakeInfoSheets::SCHOOLS, "12", true).isXml();
        }));

        QVERIFY(openSchool("12"));
        QVERIFY(edit());
        type("NOM", QStringLiteral("École hors ligne"));
        validate();
        // The new value can only come from the stores here, which shows that the save rewrote the
        // viewing version too.
        QVERIFY(MapClientRun::waitFor(
            [this] { return !body()->isEdition() && shown("NOM") == QStringLiteral("École hors ligne"); }));
        QVERIFY(m_server->commands("Update").isEmpty());

        // The queue writes on its own tick: read again until the row is there.
        QList<ModifGeomEditionPtr> queued;
        // Each call starts one load and waits for its callback. It answers false for an empty
        // queue, which makes the outer wait load again.
        const auto readQueue = [this, &queued] {
            bool read = false;
            m_run->app->modifGeomPersistorManager->getModifGeomEditionPersistor()->loadMGEs(
                [&](const QList<ModifGeomEditionPtr>& all) {
                    queued = all;
                    read = true;
                });
            return MapClientRun::waitFor([&read] { return read; }) && !queued.isEmpty();
        };
        QVERIFY(MapClientRun::waitFor(readQueue));
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.first()->alphaJ(), QStringLiteral("12"));
        // The fields are kept as one text in which NAME=value is closed by __@@__. The closing
        // mark in the expected piece makes sure that the value ends there; contains() leaves room
        // for other fields.
        QVERIFY(queued.first()->updateFields().contains("NOM=École hors ligne__@@__"));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a .cpp and not in a
// header.
QTEST_MAIN(tst_SheetClientRun)
#include "tst_SheetClientRun.moc"
