#pragma once

#include "app/shell/IApplicationManager.h"
#include "app/login/ILoginManager.h"
#include "app/login/ILoginView.h"
#include "app/shell/View.h"

#include <QPointer>

#include <functional>

class ApplicationThemeBase;
class BackButton;
class BasicButton;
class Event;
class ICredentialStore;
class LoginManager;
class NoNewLineTextArea;
class QLabel;

// "Connexion": the user name and password typed by the user, or the theme's
// anonymous account, handed to the login manager as a "loginUser" request.
// Bound to the login manager while it is the active view. Remembers the last
// user name in the settings and, when the theme allows it, the password in
// the protected credential store (deleted from there when it does not).
class LoginView : public View, public ILoginView {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Connexion");
    static inline const QString LOGIN_PERSIST_KEY = QStringLiteral("LOGIN_PERSIST_KEY");
    static inline const QString PASSWORD_PERSIST_KEY = QStringLiteral("PASSWORD_PERSIST_KEY");
    static inline const QString NO_MANAGER_LOG = QStringLiteral("Impossible de récupérer le ILoginManager");
    static inline const QString ONLINE_TEXT = QStringLiteral("Saisissez votre identifiant et votre mot de passe.");
    static inline const QString OFFLINE_TEXT =
        QStringLiteral("Hors ligne : seul un compte déjà connecté sur cet appareil peut se connecter.");

    // What the screen needs of the application object.
    struct Services {
        // The application's login manager; none before it exists.
        std::function<LoginManager*()> loginManager;
        // The application's theme; none before it exists.
        std::function<const ApplicationThemeBase*()> applicationTheme;
        // Where the password is remembered; none: it is not.
        ICredentialStore* credentialStore = nullptr;
        // Ends the busy state; without it the navigator is put back in its base state.
        std::function<void()> endBusyState;
    };

    explicit LoginView(Services services, QWidget* parent = nullptr);
    ~LoginView() override;

    // ILoginView
    void setApplicationManager(IApplicationManager* manager) override;
    void setLoginManager(ILoginManager* manager) override;
    void lock() override {}
    void unlock() override;
    QWidget* loginWidget() override { return this; }

    // Submits the typed values, or the theme's anonymous account.
    void returnLogin(bool anonymous = false);

    IApplicationManager* applicationManager() const { return m_applicationManager; }
    ILoginManager* loginManager() const { return m_loginManager; }

    BackButton* backButton() const { return m_backButton; }
    QWidget* loginForm() const { return m_loginForm; }
    NoNewLineTextArea* loginInput() const { return m_loginInput; }
    NoNewLineTextArea* passInput() const { return m_passInput; }
    BasicButton* okButton() const { return m_okButton; }
    BasicButton* anonymousButton() const { return m_anonymousButton; }
    QLabel* onlineLabel() const { return m_onlineLabel; }

protected:
    void activated() override;
    void deactivated() override;

private:
    const ApplicationThemeBase* applicationTheme() const;
    void restoreRemembered();
    bool mayRememberPassword() const;
    void onLoginFinished(Event& event);
    void unbind();

    Services m_services;
    QPointer<IApplicationManager> m_applicationManager;
    QPointer<ILoginManager> m_loginManager;

    BackButton* m_backButton;
    QWidget* m_loginForm;
    NoNewLineTextArea* m_loginInput;
    NoNewLineTextArea* m_passInput;
    BasicButton* m_okButton;
    BasicButton* m_anonymousButton;
    QLabel* m_onlineLabel;
};
