#pragma once

#include "app/shell/View.h"

#include <functional>

class ApplicationTheme;
class BackButton;
class BasicButton;
class LoginManager;

// "Paramétrage": logging in with a user account or back to the anonymous
// account, the storage and offline settings screens, the theme's help page
// and quitting. Which buttons show is decided once, when the screen is made.
class ParametersView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Paramétrage");
    static inline const QString DEFAULT_HELP_LABEL = QStringLiteral("A propos");
    // %1: the help button's caption.
    static inline const QString HELP_NOT_OPENED_TEXT = QStringLiteral("Impossible d'ouvrir la page « %1 ».");

    // What the screen needs of the application object.
    struct Services {
        std::function<LoginManager*()> loginManager;
        std::function<const ApplicationTheme*()> applicationTheme;
        // Ends the application at once.
        std::function<void()> quit;
    };

    explicit ParametersView(Services services, QWidget* parent = nullptr);

    // What the buttons do.
    void connectUser();
    void disconnectUser();
    void openStorageManagement();
    void openOfflineSettings();
    void openHelp();
    void quit();

    BackButton* backButton() const { return m_backButton; }
    BasicButton* connectButton() const { return m_connectButton; }
    BasicButton* disconnectButton() const { return m_disconnectButton; }
    BasicButton* storageButton() const { return m_storageButton; }
    BasicButton* offlineButton() const { return m_offlineButton; }
    BasicButton* helpButton() const { return m_helpButton; }
    BasicButton* quitButton() const { return m_quitButton; }

private:
    const ApplicationTheme* applicationTheme() const;
    LoginManager* loginManager() const;
    void chooseButtons();
    void request(const QString& viewId);

    Services m_services;
    BackButton* m_backButton;
    BasicButton* m_connectButton;
    BasicButton* m_disconnectButton;
    BasicButton* m_storageButton;
    BasicButton* m_offlineButton;
    BasicButton* m_helpButton;
    BasicButton* m_quitButton;
};
