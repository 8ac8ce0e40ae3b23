/*
 * Drives the login screen inside a running application shell and checks what it submits, what it
 * remembers and when it is tied to its login manager. Most tests load a theme built by
 * `anonymousSection`, open the screen through the shell, act on its widgets, then compare the
 * captured requests, the settings and the credential store. A listener added before each test
 * records requests and normally stops them there; one test lets them through to complete a login
 * against the fixture's server. Credential store answers arrive on later turns of the event loop,
 * so checks on them wait first.
 */
#include "app/shell/ApplicationManager.h"
#include "app/widgets/BackButton.h"
#include "app/login/LoginManager.h"
#include "app/login/LoginUserEvent.h"
#include "app/login/LoginView.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/widgets/NoNewLineTextArea.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/util/SettingsWriter.h"

#include "FakeCommandAnswers.h"
#include "Screenshots.h"
#include "ShellTestSupport.h"

#include <QLabel>
#include <QtTest>

namespace {
// Builds the theme fragment from two flags: `anonymousSection(true, false)` ends in
// `enabled="true" useCookiesPassword="false"`. The account itself is fixed to anonyme/anonyme,
// which is the pair the anonymous test expects to see requested.
QByteArray anonymousSection(bool enabled, bool rememberPassword)
{
    return QByteArray("<ANONYMOUS showLoginWindow=\"true\" defaultUsername=\"anonyme\" defaultPassword=\"anonyme\"")
        + " enabled=\"" + (enabled ? "true" : "false") + "\" useCookiesPassword=\""
        + (rememberPassword ? "true" : "false") + "\"/>";
}
} // namespace

// The login screen in the application object, bound to its login manager;
// the requests it sends are caught before the manager acts on them.
class tst_LoginView : public QObject {
    Q_OBJECT

    ShellFixture shell;
    // User name and password of each request, in the order they were sent. Comparing the whole
    // list also proves that nothing was submitted twice.
    QList<std::pair<QString, QString>> requests;
    // The manager acts on the requests too.
    bool letRequestsThrough = false;

    LoginManager* manager() const { return shell.app->loginManager; }
    LoginView* openLogin() { return shell.open<LoginView>(MobileConstants::LOGIN_VIEW); }
    void catchRequests()
    {
        // The priority of 100 is what puts this listener ahead of the manager's own handling; with
        // a lower one, stopping the event could come too late.
        manager()->addEventListener(
            LoginUserEvent::LOGIN_USER,
            [this](Event& e) {
                // The cast is unchecked, so it relies on `LOGIN_USER` being dispatched only with a
                // `LoginUserEvent`.
                auto& request = static_cast<LoginUserEvent&>(e);
                requests.append({request.login, request.password});
                if (!letRequestsThrough)
                    e.stopImmediatePropagation();
            },
            100);
    }
    static QString storedLogin()
    {
        // Pending writes must reach the settings first, or the read below could still return the
        // previous user name. A missing key reads as an empty string.
        SettingsWriter::waitForWrites();
        return QSettings().value(LoginView::LOGIN_PERSIST_KEY).toString();
    }
    // Every value of the key-value store, to show no password is kept there.
    static QStringList settingsValues()
    {
        QSettings settings;
        QStringList values;
        for (const QString& key : settings.allKeys())
            values << settings.value(key).toString();
        return values;
    }

private slots:
    // Qt Test runs this before every test function and every data row, so no captured request
    // carries over. The shell has to be set up first because `manager()` reads through it, and a
    // failure here skips the test itself.
    void init()
    {
        shell.setUp();
        requests.clear();
        letRequestsThrough = false;
        QVERIFY(manager());
        catchRequests();
    }
    void cleanup() { shell.tearDown(); }

    void typedValuesAreSubmittedAsTheyStand_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ok button") << "ok";
        QTest::newRow("Enter in the user name") << "enterLogin";
        QTest::newRow("Enter in the password") << "enterPass";
    }
    void typedValuesAreSubmittedAsTheyStand()
    {
        QFETCH(QString, how);
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        LoginView* view = openLogin();
        QVERIFY(view);
        // The spaces are deliberate: one leads and trails the user name, one trails the password,
        // so trimming either field would change the captured pair.
        view->loginInput()->setText(QStringLiteral(" jean "));
        view->passInput()->setText(QStringLiteral("mot de passe "));
        // A widget reports focus only in an active window, so activation has to come before
        // `setFocus` and the check after it.
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get()));
        view->loginInput()->setFocus();
        QVERIFY(view->loginInput()->hasFocus());
        // The key press is delivered straight to the chosen field, so the "enterPass" row works
        // even though the focus was put in the user name.
        if (how == "ok")
            view->okButton()->click();
        else
            QTest::keyClick(how == "enterLogin" ? view->loginInput() : view->passInput(), Qt::Key_Return);
        // Not trimmed; Enter in the user name does not move to the password.
        QCOMPARE(requests, (QList<std::pair<QString, QString>>{{" jean ", "mot de passe "}}));
        // The request has been stopped by now, so the password held for reconnection and the
        // stored user name must be set without the manager acting on it.
        QCOMPARE(manager()->reconnectionPassword, QStringLiteral("mot de passe "));
        QCOMPARE(storedLogin(), QStringLiteral(" jean "));
        QVERIFY(!view->loginInput()->hasFocus() && !view->passInput()->hasFocus());
    }

    void emptyUserNameIsSubmittedAsItIs()
    {
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        LoginView* view = openLogin();
        view->okButton()->click();
        QCOMPARE(requests, (QList<std::pair<QString, QString>>{{"", ""}}));
    }

    void passwordIsRememberedOnlyInTheCredentialStoreWhenTheThemeAllowsIt_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("useCookiesPassword true") << true;
        QTest::newRow("useCookiesPassword false") << false;
    }
    void passwordIsRememberedOnlyInTheCredentialStoreWhenTheThemeAllowsIt()
    {
        QFETCH(bool, allowed);
        QVERIFY(shell.loadTheme(anonymousSection(true, allowed)));
        LoginView* view = openLogin();
        view->loginInput()->setText(QStringLiteral("jean"));
        view->passInput()->setText(QStringLiteral("s3cret"));
        view->okButton()->click();
        // The store answers on a later turn of the event loop.
        QTest::qWait(20);
        // A missing secret yields an empty string, so the `false` row expects nothing stored under
        // the key.
        QCOMPARE(shell.credentials->secrets().value(LoginView::PASSWORD_PERSIST_KEY),
                 allowed ? QStringLiteral("s3cret") : QString());
        QVERIFY(!settingsValues().contains(QStringLiteral("s3cret")));

        // The next screen puts back the user name always, the password only when allowed.
        QVERIFY(shell.navigator()->popView());
        // The user name is checked at once, while the password needs another wait because it comes
        // back from the credential store.
        LoginView* next = openLogin();
        QCOMPARE(next->loginInput()->text(), QStringLiteral("jean"));
        QTest::qWait(20);
        QCOMPARE(next->passInput()->text(), allowed ? QStringLiteral("s3cret") : QString());
    }

    void storedPasswordIsDeletedOnceTheThemeNoLongerAllowsIt()
    {
        // The secret is planted before the screen opens, and nothing is submitted afterwards:
        // opening alone must remove it.
        shell.credentials->writeSecret(LoginView::PASSWORD_PERSIST_KEY, QStringLiteral("old"));
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        LoginView* view = openLogin();
        QTRY_VERIFY(!shell.credentials->secrets().contains(LoginView::PASSWORD_PERSIST_KEY));
        QVERIFY(view->passInput()->text().isEmpty());
    }

    void passwordTypedBeforeTheStoreAnswersIsKept()
    {
        shell.credentials->writeSecret(LoginView::PASSWORD_PERSIST_KEY, QStringLiteral("remembered"));
        QVERIFY(shell.loadTheme(anonymousSection(true, true)));
        // Navigation is dispatched directly and the field is filled straight after, with no wait
        // in between that would let the stored password arrive first.
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::LOGIN_VIEW);
        shell.app->navigator()->dispatchEvent(go);
        auto* view = qobject_cast<LoginView*>(shell.navigator()->activeView());
        QVERIFY(view);
        // Typed before the store's answer arrives on a later turn of the loop.
        view->passInput()->setText(QStringLiteral("typed"));
        // Gives "remembered" time to arrive; without this wait the comparison would pass before
        // the store had any chance to overwrite the field.
        QTest::qWait(20);
        QCOMPARE(view->passInput()->text(), QStringLiteral("typed"));
    }

    void anonymousChoiceSendsTheThemeAccountAndRemembersNothing()
    {
        QSettings().setValue(LoginView::LOGIN_PERSIST_KEY, QStringLiteral("marie"));
        shell.credentials->writeSecret(LoginView::PASSWORD_PERSIST_KEY, QStringLiteral("hers"));
        QVERIFY(shell.loadTheme(anonymousSection(true, true)));
        LoginView* view = openLogin();
        // Stored, typed and theme values all differ, so a wrong result shows where it came from:
        // "marie" is stored, "paul" typed and "anonyme" comes from the theme.
        view->loginInput()->setText(QStringLiteral("paul"));
        view->passInput()->setText(QStringLiteral("his"));
        QVERIFY(view->anonymousButton()->isVisible());
        view->anonymousButton()->click();
        QCOMPARE(requests, (QList<std::pair<QString, QString>>{{"anonyme", "anonyme"}}));
        // Lets a mistaken write to the credential store happen before checking that the old values
        // are still there.
        QTest::qWait(20);
        QCOMPARE(storedLogin(), QStringLiteral("marie"));
        QCOMPARE(shell.credentials->secrets().value(LoginView::PASSWORD_PERSIST_KEY), QStringLiteral("hers"));
    }

    // The `loaded` column separates two cases that share an empty fragment: a theme without the
    // section shows the button, while no theme at all hides it.
    void anonymousButtonFollowsTheAccountEnabledFlag_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QByteArray>("theme");
        QTest::addColumn<bool>("shown");
        QTest::newRow("enabled") << true << anonymousSection(true, false) << true;
        QTest::newRow("disabled") << true << anonymousSection(false, false) << false;
        QTest::newRow("no ANONYMOUS section: its defaults") << true << QByteArray() << true;
        QTest::newRow("no theme loaded") << false << QByteArray() << false;
    }
    void anonymousButtonFollowsTheAccountEnabledFlag()
    {
        QFETCH(bool, loaded);
        QFETCH(QByteArray, theme);
        QFETCH(bool, shown);
        if (loaded)
            QVERIFY(shell.loadTheme(theme));
        LoginView* view = openLogin();
        QCOMPARE(view->anonymousButton()->isVisible(), shown);
    }

    void forcedLoginDecidesTheAnonymousButton()
    {
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        // The theme enables the account, yet passing `false` must still hide the button. The call
        // itself brings up the login screen, which is why the view is then taken from the
        // navigator.
        manager()->getActualLogin(false);
        auto* view = qobject_cast<LoginView*>(shell.navigator()->activeView());
        QVERIFY(view);
        QVERIFY(!view->anonymousButton()->isVisible());
        QVERIFY(shell.navigator()->popView());
        manager()->getActualLogin(true);
        view = qobject_cast<LoginView*>(shell.navigator()->activeView());
        QVERIFY(view);
        QVERIFY(view->anonymousButton()->isVisible());
    }

    void screenIsBoundToTheManagerOnlyWhileActive()
    {
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        LoginView* view = openLogin();
        // The casts give both sides of `QCOMPARE` the same interface pointer type, which its
        // template needs.
        QCOMPARE(manager()->loginView(), static_cast<ILoginView*>(view));
        QCOMPARE(view->loginManager(), static_cast<ILoginManager*>(manager()));
        QCOMPARE(view->applicationManager(), static_cast<IApplicationManager*>(shell.app->applicationManager));

        // Covering the screen with another view deactivates it without destroying it, so `view`
        // remains usable and can be bound again once the cover is popped.
        shell.navigator()->pushView(std::make_unique<View>());
        QCOMPARE(manager()->loginView(), nullptr);
        QCOMPARE(view->loginManager(), nullptr);
        // Not bound, it does not hear the end of a login.
        shell.navigator()->setCurrentState(ViewNavigator::LOADING_STATE);
        Event finished(LoginManagerBase::LOGIN_FINISHED);
        manager()->dispatchEvent(finished);
        QVERIFY(shell.navigator()->isBusy());

        QVERIFY(shell.navigator()->popView());
        QCOMPARE(manager()->loginView(), static_cast<ILoginView*>(view));
        // This pop removes the login screen itself, so `view` is not used after it.
        QVERIFY(shell.navigator()->popView());
        QCOMPARE(manager()->loginView(), nullptr);
    }

    void loginFinishedUnlocksTheScreen()
    {
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        LoginView* view = openLogin();
        // The locked state is set by hand, since no login is under way; the event alone then has
        // to undo both the loading state and the disabled button.
        shell.app->setLoading();
        view->okButton()->setEnabled(false);
        Event finished(LoginManagerBase::LOGIN_FINISHED);
        manager()->dispatchEvent(finished);
        QVERIFY(!shell.app->isLoading());
        QCOMPARE(shell.navigator()->currentState(), ViewNavigator::BASE_STATE);
        QVERIFY(view->okButton()->isEnabled());
    }

    void submissionWithoutLoginManagerIsLoggedAndSendsNothing()
    {
        // Built outside the shell with empty services, so there is no manager to send to. The log
        // check reads the newest entry, so nothing else may log in between.
        LoginView view(LoginView::Services{});
        view.returnLogin(false);
        QCOMPARE(DebugLogger::cacheLog().back().message(), LoginView::NO_MANAGER_LOG);
        QVERIFY(requests.isEmpty());
    }

    void backButtonReturnsToTheApplicationList()
    {
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        openLogin();
        // Two views deep: the application list at the bottom and the login screen on top.
        QCOMPARE(shell.navigator()->length(), 2);
        qobject_cast<LoginView*>(shell.navigator()->activeView())->backButton()->click();
        QCOMPARE(shell.navigator()->length(), 1);
        QCOMPARE(shell.navigator()->activeView()->title(), QStringLiteral("Mes cartes"));
    }

    void sampleAccountLogsInThroughTheScreen()
    {
        FakeCommandAnswers::install(*shell.server);
        auto config = std::make_shared<ServerConfig>();
        // Drops the last character of the base address, its closing slash, because the folder
        // "/demo/" brings its own leading one.
        config->setServerAddress(shell.server->baseUrl().toString().chopped(1));
        config->setFolder(QStringLiteral("/demo/"));
        config->setServerPort(QStringLiteral("8100"));
        shell.app->applicationManager->mainConfig()->setServerConfig(config);
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        int finished = 0;
        manager()->addEventListener(LoginManagerBase::LOGIN_FINISHED, [&finished](Event&) { ++finished; });
        // From here the catcher still records the request but lets it continue, so the manager
        // performs the login.
        letRequestsThrough = true;
        LoginView* view = openLogin();
        view->loginInput()->setText(QStringLiteral("demo"));
        view->passInput()->setText(QStringLiteral("demo"));
        view->okButton()->click();
        // The login completes through the event loop, so the counter is polled for up to five
        // seconds instead of being read once.
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 5000);
        QCOMPARE(FormatterFactory::getInstance()->user()->name(), QStringLiteral("demo"));
        QVERIFY(!FormatterFactory::getInstance()->user()->id().isEmpty());
        QCOMPARE(shell.navigator()->currentState(), ViewNavigator::BASE_STATE);
        QVERIFY(view->okButton()->isEnabled());
    }

    void screenshot()
    {
        // The user name is filled in from the settings when the screen opens; the password has to
        // be typed because this theme does not allow remembering it.
        QSettings().setValue(LoginView::LOGIN_PERSIST_KEY, QStringLiteral("demo"));
        QVERIFY(shell.loadTheme(anonymousSection(true, false)));
        LoginView* view = openLogin();
        view->passInput()->setText(QStringLiteral("demo"));
        QCOMPARE(view->passInput()->echoMode(), QLineEdit::Password);
        QCOMPARE(shell.navigator()->titleLabel()->text(), LoginView::TITLE);
        QVERIFY(view->okButton()->height() >= BasicButton::MIN_HEIGHT);
        QVERIFY(view->loginInput()->height() >= NoNewLineTextArea::MIN_HEIGHT);
        // An empty result counts as a failure to write the picture.
        QVERIFY(!writeScreenshot(view, QStringLiteral("LoginView")).isEmpty());
    }
};

// Generates the `main` function that runs the private slots as tests. The moc include after it is
// needed because the `Q_OBJECT` class is defined in a source file, not a header.
QTEST_MAIN(tst_LoginView)
#include "tst_LoginView.moc"
