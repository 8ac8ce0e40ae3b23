#pragma once

#include "app/login/ILoginManager.h"
#include "protocol/net/RequestCallback.h"

#include <QString>

#include <memory>

class AnonymousAccountConfig;
class ApplicationManagerBase;
class Event;
class EventDispatcher;
class HostResizeEvent;
class ILoginView;
class LoginUserEvent;
class QTimer;
class QWidget;
class Request;
class ServerConfig;
class User;
class XMLErrorEvent;
class XmlAnswer;

// The online login: turns a "loginUser" request into the MD5, RSA or
// single-sign-on exchange, reads the identification answer into the session
// user and dispatches "loginFinished". Reports a server that does not answer,
// a stopped service and a refused extension.
class LoginManagerBase : public ILoginManager {
    Q_OBJECT
public:
    static inline const QString LOGIN_FINISHED = QStringLiteral("loginFinished");
    static inline const QString RSA_AUTH = QStringLiteral("RSA");
    static inline const QString MD5_AUTH = QStringLiteral("MD5");
    static inline const QString DEFAULT_NO_AUTH_PASSWORD = QStringLiteral("");
    static inline const QString ORVIK_LOGIN = QStringLiteral("OrvikLogin");
    static inline const QString SHOW_LOGIN_WINDOW = QStringLiteral("ShowLoginWindow");
    static inline const QString SINGLE_SIGN_ON = QStringLiteral("SingleSignOn");

    static inline const QString CONNECTION_ERROR_TITLE = QStringLiteral("Erreur de connexion...");
    static inline const QString WRONG_CREDENTIALS_TEXT = QStringLiteral("Informations utilisateur incorrectes");
    static inline const QString NO_ANSWER_TEXT = QStringLiteral("Pas de réponse du serveur");
    static inline const QString UNREADABLE_ANSWER_TEXT =
        QStringLiteral("La réponse d'identification du serveur est illisible");
    static inline const QString RSA_FAILED_TEXT = QStringLiteral("L'encodage de la clé RSA a échoué");
    static inline const QString SERVICE_STOPPED_TEXT =
        QStringLiteral("Le service Orvik n'est pas démarré. Impossible de se connecter à l'application");
    static inline const QString MISSING_EXTENSION_TEXT =
        QStringLiteral("Pour tester cette application, vous devez ajouter l'extension Ostrel Mobile. "
                       "Veuillez relancer l'application de test.");
    static inline const QString REMOVE_WINDOW_LOG = QStringLiteral("Suppression de la fenêtre de login ...");
    static inline const QString UNKNOWN_MODE_LOG = QStringLiteral("Type d'identification inconnue: ");
    static inline const QString LATE_ANSWER_LOG =
        QStringLiteral("Réponse d'identification arrivée après l'abandon de la connexion : ignorée");

    // The answer timer's interval.
    static constexpr int SERVER_TIMEOUT_MS = 20000;

    // The server port of the launch URI ("appPort"); null when none was given.
    static inline QString APP_PORT;

    explicit LoginManagerBase(QObject* parent = nullptr);
    ~LoginManagerBase() override;

    // The single-sign-on identity of the launch URI; null when none was given.
    QString ssoUserName;
    QString ssoUserId;
    QString ssoUserGroups;

    const QString& loginMode() const { return m_loginMode; }
    void setLoginMode(const QString& mode) { m_loginMode = mode; }

    ApplicationManagerBase* applicationManager() const { return m_applicationManager; }
    virtual void setApplicationManager(ApplicationManagerBase* manager) { m_applicationManager = manager; }

    // The bound login window; the base creates and binds it on first use.
    virtual ILoginView* loginView();

    // The single-sign-on entry of the start-up chain.
    void init();
    // Logs in with the theme's anonymous account.
    void logInAsAnonymous();
    // Shows the bound window and, unless `showOnly`, sends the login of the mode.
    void displayLoginWindow(bool showOnly = false);
    // Reads the identification answer and ends the login.
    void loadXMLIdentification(const XmlAnswer& xml);
    // Stops keeping the login window centred and takes it off the pop-up layer.
    void removeLoginWindow();

    // Milliseconds since the program started at which the answer timer last
    // started; -1 while no login awaits its answer.
    qint64 latestTimerStart() const { return _latestTimerStart; }
    bool isAwaitingAnswer() const;
    // Tests shorten the answer timer.
    void setServerTimeout(int ms);
    int serverTimeout() const;

protected:
    virtual ILoginView* createLoginWindow() { return nullptr; }
    void lockLoginInterface();
    void releaseLoginInterface(Event* event = nullptr);
    virtual void onUserAuthentified(const XmlAnswer& xml);
    // A login ended without a session and the user was told so; the session
    // user is still the one made for that request.
    virtual void onLoginFailed() {}
    virtual void releaseApplication();
    void notAnswersServer();
    // Where the manager asks for other actions ("RESET_APP"); none in the base.
    virtual EventDispatcher* navigator() const { return nullptr; }
    const AnonymousAccountConfig* anonymousAccount() const;
    // A new session user, shared by the application manager and the command
    // builder, which also gets the server settings (with the launch port).
    std::shared_ptr<ServerConfig> openSessionUser(const QString& login, const QString& password);

private:
    void onLoginUser(LoginUserEvent& event);
    RequestCallback identificationHandler();
    void onRSAKey(const XmlAnswer& xml, const QString& login, const QString& password);
    void onPermissionError(XMLErrorEvent& event);
    void onServiceStopped(Event& event);
    void stopAnswerTimer();
    // A failed login gives the previous session back, so that no command
    // leaves without a session id.
    void endFailedLogin();
    void centreLoginWindow();
    // The bound window when it floats on the pop-up layer rather than being a view.
    QWidget* floatingLoginWidget();
    void onHostResize(HostResizeEvent& event);
    // Whether a request goes through the single-sign-on command.
    bool isSingleSignOnRequest(const LoginUserEvent& event) const;

    QString m_loginMode = ORVIK_LOGIN;
    qint64 _latestTimerStart = -1;
    QTimer* serverTimer = nullptr;
    ApplicationManagerBase* m_applicationManager = nullptr;
    ILoginView* m_loginView = nullptr;
    bool m_keepCentred = false;
    // The login command awaiting its answer, so that a time-out ends only that one.
    std::shared_ptr<Request> m_loginRequest;
    // The identified session user before the login awaiting its answer.
    std::shared_ptr<User> m_sessionBeforeLogin;
    // Logins given up for want of an answer; an answer to an earlier one is ignored.
    int m_abandonedLogins = 0;
};
