#pragma once

#include "app/login/LoginManagerBase.h"

#include <QString>

#include <optional>
#include <utility>

class IUserPersistor;
class OrvikMobileGP;
class QTimer;

// The login manager of the application: the online login, plus the offline
// login against the stored users, the keep-alive of the server session, the
// re-login after a session expiry and the forced login screen.
class LoginManager : public LoginManagerBase {
    Q_OBJECT
public:
    static constexpr int KEEP_SESSION_ALIVE_DELAY = 50000;
    static inline const QString KEEP_ALIVE_PLUGIN = QStringLiteral("MobileOstrel.action");
    static inline const QString KEEP_ALIVE_ACTION = QStringLiteral("KeepSessionAlive");
    static inline const QString NO_USER_NAME_LOG = QStringLiteral("Impossible de déterminer le nom d'utilisateur");
    static inline const QString OFFLINE_REFUSED_TEXT = QStringLiteral("Veuillez vous connecter à Internet");
    static inline const QString RELOGIN_REFUSED_LOG =
        QStringLiteral("Reconnexion automatique abandonnée : ces identifiants viennent d'échouer");
    static inline const QString NO_OFFLINE_STORE_TEXT =
        QStringLiteral("Connexion hors ligne impossible : les utilisateurs enregistrés ne sont pas disponibles.");

    // `app` may be none in tests that give the user store through setUserPersistor.
    explicit LoginManager(OrvikMobileGP* app, QObject* parent = nullptr);
    ~LoginManager() override;

    // True after an online identification, false after an offline one.
    bool hasOrvikSession = false;
    // The password last submitted on the login screen; null when none was.
    QString reconnectionPassword;

    OrvikMobileGP* app() const { return m_app; }
    // The offline users: the one given by setUserPersistor, else the application's.
    IUserPersistor* userPersistor() const;
    void setUserPersistor(IUserPersistor* persistor) { m_userPersistor = persistor; }

    // No creation: the login screen binds itself.
    ILoginView* loginView() override { return m_boundView; }
    // Binds a screen and gives it this manager and the application manager.
    void setLoginView(ILoginView* view);

    // Forces the login screen; `allowAnonymous` shows its anonymous button.
    void getActualLogin(bool allowAnonymous = false);
    bool isUserLoggedAsAnonymous() const;

    void startKeepAliveTimer();
    void stoptKeepAliveTimer();
    bool isKeepAliveRunning() const;
    // Tests shorten the keep-alive period.
    void setKeepAliveInterval(int ms);

    // Opens the session again with the current user's name.
    void relogUser();

protected:
    ILoginView* createLoginWindow() override { return m_boundView; }
    void onUserAuthentified(const XmlAnswer& xml) override;
    void onLoginFailed() override;
    void releaseApplication() override;
    EventDispatcher* navigator() const override;

private:
    void onOfflineLogin(LoginUserEvent& event);
    void onOfflineUser(const QString& typedPassword, const QString& username, bool found, const XmlAnswer& xml);
    void onKeepAliveTick();
    void onLoginFinished(Event& event);
    void onServiceStopped(Event& event);
    void onSessionExpired(Event& event);
    // An online session that the server has not declared expired.
    bool hasOpenSession() const;

    OrvikMobileGP* m_app;
    IUserPersistor* m_userPersistor = nullptr;
    ILoginView* m_boundView = nullptr;
    QTimer* _keepAliveTimer = nullptr;
    // Set by an expiry answer until the next login finishes.
    bool m_sessionExpired = false;
    // The name and password of the last login that failed, until a login
    // succeeds: never sent again without the user.
    std::optional<std::pair<QString, QString>> m_failedLogin;
};
