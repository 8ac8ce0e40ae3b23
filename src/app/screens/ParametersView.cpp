/*
 * Lays out a column of buttons and wires each one to a method that calls the login manager, sends
 * a request, navigates to another screen or quits. The login manager and the theme are fetched
 * through the service callbacks at each use, so a click works with the current objects. Navigation
 * and the anonymous login leave as events on the navigator, where AppRoutes picks them up.
 */
#include "app/screens/ParametersView.h"

#include "app/shell/ActionEvent.h"
#include "app/config/ApplicationTheme.h"
#include "app/widgets/BackButton.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/config/CustomHelpConfig.h"
#include "app/login/LoginManager.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/ViewNavigator.h"
#include "layers/overlays/ToolTipLayer.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/util/MobileUtils.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"

#include <QPushButton>
#include <QVBoxLayout>

ParametersView::ParametersView(Services services, QWidget* parent)
    : View(parent),
      m_services(std::move(services)),
      m_backButton(new BackButton),
      m_connectButton(new BasicButton(QStringLiteral("Se connecter avec un compte"), this)),
      m_disconnectButton(new BasicButton(QStringLiteral("Se déconnecter"), this)),
      m_storageButton(new BasicButton(QStringLiteral("Gestion du stockage"), this)),
      m_offlineButton(new BasicButton(QStringLiteral("Paramètres hors ligne"), this)),
      m_helpButton(new BasicButton(DEFAULT_HELP_LABEL, this)),
      m_quitButton(new BasicButton(QStringLiteral("Quitter l'application"), this))
{
    setTitle(TITLE);
    setNavigationContent({m_backButton});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 16);
    layout->setSpacing(12);
    // The storage button has no condition and stays visible; the others start hidden, so
    // chooseButtons only has to reveal what applies.
    for (BasicButton* button :
         {m_connectButton, m_disconnectButton, m_storageButton, m_offlineButton, m_helpButton, m_quitButton}) {
        layout->addWidget(button);
        if (button != m_storageButton)
            button->hide();
    }
    layout->addStretch(1);

    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (ViewNavigator* nav = navigator())
            nav->popView();
    });
    connect(m_connectButton, &QPushButton::clicked, this, &ParametersView::connectUser);
    connect(m_disconnectButton, &QPushButton::clicked, this, &ParametersView::disconnectUser);
    connect(m_storageButton, &QPushButton::clicked, this, &ParametersView::openStorageManagement);
    connect(m_offlineButton, &QPushButton::clicked, this, &ParametersView::openOfflineSettings);
    connect(m_helpButton, &QPushButton::clicked, this, &ParametersView::openHelp);
    connect(m_quitButton, &QPushButton::clicked, this, &ParametersView::quit);

    // Runs last because it needs the buttons created and already hidden.
    chooseButtons();
}

const ApplicationTheme* ParametersView::applicationTheme() const
{
    // Calling an empty std::function throws, so a service left unset reads as "no theme".
    return m_services.applicationTheme ? m_services.applicationTheme() : nullptr;
}

LoginManager* ParametersView::loginManager() const
{
    return m_services.loginManager ? m_services.loginManager() : nullptr;
}

// Works from the theme's capabilities, which may be absent. With no theme, one login button shows
// and the offline button stays hidden; with capabilities where connection is false and offline is
// true, both login buttons stay hidden and the offline button shows.
void ParametersView::chooseButtons()
{
    if (!MobileUtils::isIOS())
        m_quitButton->show();

    const ApplicationTheme* theme = applicationTheme();
    const CapabilitiesConfig* capabilities = theme ? theme->capabilitiesConfig() : nullptr;
    const bool connection = capabilities && capabilities->connection;
    const bool offline = capabilities && capabilities->offline;

    // Missing capabilities count as permission to connect, while a present connection == false
    // leaves both login buttons hidden.
    if (connection || !capabilities) {
        LoginManager* login = loginManager();
        // Without a login manager nobody is logged in but the anonymous account.
        const bool anonymous = !login || login->isUserLoggedAsAnonymous();
        // The two calls take opposite values, so exactly one of the pair is visible.
        m_connectButton->setVisible(anonymous);
        m_disconnectButton->setVisible(!anonymous);
    }

    // The help button depends on the address alone; an empty label falls back to the default
    // caption.
    const CustomHelpConfig* help = theme ? theme->customHelpConfig() : nullptr;
    if (help && !help->url.isEmpty()) {
        m_helpButton->setLabel(help->label.isEmpty() ? DEFAULT_HELP_LABEL : help->label);
        m_helpButton->show();
    }

    if (offline)
        m_offlineButton->show();
}

void ParametersView::connectUser()
{
    LoginManager* login = loginManager();
    if (!login) {
        DebugLogger::error(QStringLiteral("Aucun gestionnaire de connexion"), this, QStringLiteral("connectUser"));
        return;
    }
    login->getActualLogin(true);
}

void ParametersView::disconnectUser()
{
    // The anonymous login that follows is queued behind the disconnection.
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createDisconnectCommand());
    // Without a navigator the disconnection is still sent, but no anonymous login follows.
    if (ViewNavigator* nav = navigator()) {
        ActionEvent anonymous(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_ANONYMOUS_USER);
        nav->dispatchEvent(anonymous);
    }
}

// AppRoutes looks the id up in its view routes; an id with no route is logged there and the
// current screen stays.
void ParametersView::request(const QString& viewId)
{
    if (ViewNavigator* nav = navigator()) {
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, viewId);
        nav->dispatchEvent(go);
    }
}

void ParametersView::openStorageManagement()
{
    request(MobileConstants::STORAGE_MANAGEMENT_VIEW);
}

void ParametersView::openOfflineSettings()
{
    request(MobileConstants::OFFLINE_SETTINGS_VIEW);
}

// Reads the theme again at the click. With no help configuration nothing happens; a page that
// fails to open is reported under the caption the button shows.
void ParametersView::openHelp()
{
    const ApplicationTheme* theme = applicationTheme();
    const CustomHelpConfig* help = theme ? theme->customHelpConfig() : nullptr;
    if (help && !ToolTipLayer::openHyperLink(help->url))
        VyAlert::infoLight(HELP_NOT_OPENED_TEXT.arg(m_helpButton->label()));
}

void ParametersView::quit()
{
    if (m_services.quit)
        m_services.quit();
}
