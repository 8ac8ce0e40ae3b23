/*
 * Shows the connection form and turns a submit into a login request dispatched on the bound login
 * manager. Activation binds the manager, and deactivation or destruction unbinds it; in between,
 * its finished event unlocks the form. The theme decides whether the anonymous button shows and
 * whether the password may be kept in the credential store. Application services are reached
 * through callbacks that may be empty or give null, so each use tests for that first.
 */
#include "app/login/LoginView.h"

#include "app/config/AnonymousAccountConfig.h"
#include "app/shell/ApplicationManagerBase.h"
#include "app/config/ApplicationThemeBase.h"
#include "app/widgets/BackButton.h"
#include "app/login/ICredentialStore.h"
#include "app/login/LoginManager.h"
#include "app/login/LoginManagerBase.h"
#include "app/login/LoginUserEvent.h"
#include "app/widgets/NoNewLineTextArea.h"
#include "app/shell/ViewNavigator.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "protocol/util/SettingsWriter.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// The label belongs to the parent widget; the buddy link ties it to its input for keyboard focus
// and accessibility.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
} // namespace

// The form is declared before its inputs and buttons in the class, so it already exists when they
// are created with it as their parent.
LoginView::LoginView(Services services, QWidget* parent)
    : View(parent),
      m_services(std::move(services)),
      m_backButton(new BackButton),
      m_loginForm(new QWidget(this)),
      m_loginInput(new NoNewLineTextArea(m_loginForm)),
      m_passInput(new NoNewLineTextArea(m_loginForm)),
      m_okButton(new BasicButton(QStringLiteral("Se connecter"), m_loginForm)),
      m_anonymousButton(new BasicButton(QStringLiteral("Continuer sans compte"), m_loginForm)),
      m_onlineLabel(new QLabel(m_loginForm))
{
    setTitle(TITLE);
    setNavigationContent({m_backButton});

    m_loginInput->setObjectName(QStringLiteral("loginInput"));
    m_loginInput->setPrompt(QStringLiteral("Identifiant"));
    m_loginInput->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_passInput->setObjectName(QStringLiteral("passInput"));
    m_passInput->setPrompt(QStringLiteral("Mot de passe"));
    m_passInput->setEchoMode(QLineEdit::Password);
    // Asks an on-screen keyboard neither to store the typed text nor to predict or capitalise it.
    m_passInput->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase
                                     | Qt::ImhNoPredictiveText);
    m_onlineLabel->setWordWrap(true);
    m_onlineLabel->setText(ONLINE_TEXT);
    // Shown only once a theme offers an enabled anonymous account.
    m_anonymousButton->hide();

    auto* form = new QVBoxLayout(m_loginForm);
    form->setContentsMargins(16, 24, 16, 16);
    form->setSpacing(8);
    form->addWidget(m_onlineLabel);
    form->addSpacing(8);
    form->addWidget(caption(QStringLiteral("Identifiant"), m_loginInput, m_loginForm));
    form->addWidget(m_loginInput);
    form->addSpacing(4);
    form->addWidget(caption(QStringLiteral("Mot de passe"), m_passInput, m_loginForm));
    form->addWidget(m_passInput);
    form->addSpacing(12);
    form->addWidget(m_okButton);
    form->addWidget(m_anonymousButton);
    form->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_loginForm);

    // Enter in either input submits at once.
    connect(m_loginInput, &QLineEdit::returnPressed, this, [this] { returnLogin(false); });
    connect(m_passInput, &QLineEdit::returnPressed, this, [this] { returnLogin(false); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { returnLogin(false); });
    connect(m_anonymousButton, &QPushButton::clicked, this, [this] { returnLogin(true); });
    // The navigator is looked up at the click, not now; without one the click does nothing.
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* nav = navigator())
            nav->popView();
    });

    // Comes last because it writes into the inputs built above.
    restoreRemembered();
}

LoginView::~LoginView()
{
    // A manager must never keep a screen that is gone.
    unbind();
}

const ApplicationThemeBase* LoginView::applicationTheme() const
{
    return m_services.applicationTheme ? m_services.applicationTheme() : nullptr;
}

bool LoginView::mayRememberPassword() const
{
    // The permission is part of the anonymous account settings, so a theme without such an account
    // forbids remembering as well.
    const ApplicationThemeBase* theme = applicationTheme();
    return theme && theme->anonymousAccount() && theme->anonymousAccount()->useCookiesPassword;
}

void LoginView::restoreRemembered()
{
    // The user name comes back whatever the theme says; an empty one leaves the prompt visible.
    const QString login = QSettings().value(LOGIN_PERSIST_KEY).toString();
    if (!login.isEmpty())
        m_loginInput->setText(login);

    ICredentialStore* store = m_services.credentialStore;
    const ApplicationThemeBase* theme = applicationTheme();
    // Without a theme the permission is unknown, so a stored password is neither read nor deleted.
    if (!store || !theme)
        return;
    if (!mayRememberPassword()) {
        // The theme no longer allows it: no password stays behind.
        store->deleteSecret(PASSWORD_PERSIST_KEY);
        return;
    }
    // The store may answer after the view is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<LoginView> self(this);
    store->readSecret(PASSWORD_PERSIST_KEY, [self](const QString& password) {
        // What the user typed meanwhile wins over the remembered password.
        if (self && !password.isEmpty() && self->m_passInput->text().isEmpty())
            self->m_passInput->setText(password);
    });
}

void LoginView::setApplicationManager(IApplicationManager* manager)
{
    m_applicationManager = manager;
    // Any other kind of manager, or null, gives no theme here, and the anonymous button keeps its
    // present visibility.
    auto* base = qobject_cast<ApplicationManagerBase*>(manager);
    const ApplicationThemeBase* theme = base ? base->theme() : nullptr;
    if (theme && theme->anonymousAccount())
        m_anonymousButton->setVisible(theme->anonymousAccount()->enabled);
}

void LoginView::setLoginManager(ILoginManager* manager)
{
    // The first manager stays until unbind(); null or a second one is ignored, so the finished
    // listener is added once per binding.
    if (m_loginManager || !manager)
        return;
    m_loginManager = manager;
    manager->addEventListener(LoginManagerBase::LOGIN_FINISHED, this, &LoginView::onLoginFinished);
}

void LoginView::unlock()
{
    // The callback replaces the navigator reset; the two are not combined. The button is enabled
    // again in either case.
    if (m_services.endBusyState)
        m_services.endBusyState();
    else if (ViewNavigator* nav = navigator())
        nav->setCurrentState(ViewNavigator::BASE_STATE);
    m_okButton->setEnabled(true);
}

void LoginView::onLoginFinished(Event&)
{
    // The event is not inspected: the form unlocks however the login ended.
    unlock();
}

void LoginView::activated()
{
    m_onlineLabel->setText(RequestManager::IS_ONLINE ? ONLINE_TEXT : OFFLINE_TEXT);
    if (m_loginManager)
        return;
    LoginManager* manager = m_services.loginManager ? m_services.loginManager() : nullptr;
    if (!manager)
        return;
    // Binding comes before the manager receives the view, so if it hands itself back through
    // setLoginManager() that call changes nothing.
    setLoginManager(manager);
    manager->setLoginView(this);
}

void LoginView::deactivated()
{
    unbind();
}

void LoginView::unbind()
{
    if (!m_loginManager)
        return;
    // The member is cleared before the calls below, so a nested unbind() returns at once and a
    // second one, as from the destructor, does nothing.
    ILoginManager* manager = m_loginManager;
    m_loginManager = nullptr;
    manager->removeEventListener(LoginManagerBase::LOGIN_FINISHED, this, &LoginView::onLoginFinished);
    // Another view may have been bound since; the manager's view is cleared only if it is still
    // this one.
    if (auto* full = qobject_cast<LoginManager*>(manager); full && full->loginView() == this)
        full->setLoginView(nullptr);
}

void LoginView::returnLogin(bool anonymous)
{
    // Whatever an input does on losing focus then happens before its text is read below.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    const QString method = QStringLiteral("returnLogin");
    if (!m_loginManager) {
        DebugLogger::error(NO_MANAGER_LOG, this, method);
        return;
    }
    QString login;
    QString password;
    if (anonymous) {
        // Without an anonymous account both values stay null, and the request is still dispatched
        // with them.
        const ApplicationThemeBase* theme = applicationTheme();
        if (theme && theme->anonymousAccount()) {
            login = theme->anonymousAccount()->defaultUsername;
            password = theme->anonymousAccount()->defaultPassword;
        }
    } else {
        login = m_loginInput->text();
        password = m_passInput->text();
        // Saved before the outcome is known, so a refused name is also restored next time.
        SettingsWriter::setValue(LOGIN_PERSIST_KEY, login);
        // Three cases: permission writes the password, a theme without permission deletes it, and
        // no theme leaves the store untouched.
        if (ICredentialStore* store = m_services.credentialStore) {
            if (mayRememberPassword())
                store->writeSecret(PASSWORD_PERSIST_KEY, password);
            else if (applicationTheme())
                store->deleteSecret(PASSWORD_PERSIST_KEY);
        }
    }
    // Set before the dispatch, so a handler of the request already finds it; an anonymous login
    // sets the account's password here.
    if (auto* full = qobject_cast<LoginManager*>(m_loginManager.data()))
        full->reconnectionPassword = password;
    // The request lives on the stack: a listener that needs it after the dispatch has to clone it.
    LoginUserEvent request(LoginUserEvent::LOGIN_USER, login, password);
    m_loginManager->dispatchEvent(request);
}
