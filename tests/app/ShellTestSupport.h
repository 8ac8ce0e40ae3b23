#pragma once

#include "AppTestSupport.h"
#include "FakeServer.h"
#include "app/config/ApplicationTheme.h"
#include "app/login/MemoryCredentialStore.h"
#include "app/login/LoginManager.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/ViewNavigator.h"
#include "app/shell/View.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "app/widgets/LoadingOverlay.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"
#include "storage/stores/StorageEnvironment.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

// The application object over a shown phone-sized window, its theme served
// by the fake server, the settings in a temporary folder and the passwords in
// an in-memory credential store.
struct ShellFixture {
    static inline const QString THEME_ROOT = QStringLiteral("/s/");

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<OrvikMobileGP> app;
    std::unique_ptr<MemoryCredentialStore> credentials;
    MemoryFileStore files;

    void setUp()
    {
        dir = std::make_unique<QTemporaryDir>();
        // A failed check returns from setUp alone, leaving the pointers that are filled further
        // down unset.
        QVERIFY(dir->isValid());
        StorageEnvironment::setDocumentsRoot(dir->path());
        // The new path applies to QSettings objects created afterwards, so it is set before the
        // application exists.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->path());
        DebugLogger::reset();
        RequestManager::resetInstance();
        FormatterFactory::reset();
        ServerConfig::resetRunState();
        resetThemeEffects();
        RequestManager::IS_ONLINE = true;
        server = std::make_unique<FakeServer>();
        QVERIFY(server->listen());
        window = std::make_unique<QWidget>();
        window->resize(400, 760);
        credentials = std::make_unique<MemoryCredentialStore>();
        app = std::make_unique<OrvikMobileGP>(window.get());
        // Set between construction and initialize(), so the store is already in place when
        // initialization runs.
        app->credentialStore = credentials.get();
        app->initialize();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        app->applicationTheme->setPersistor(&files);
        app->applicationTheme->setAbsoluteUrl(server->url(THEME_ROOT).toString());
    }
    void tearDown()
    {
        // The application was handed raw pointers to the window and the credential store, so it
        // goes before both.
        app.reset();
        window.reset();
        credentials.reset();
        server.reset();
        RequestManager::resetInstance();
        FormatterFactory::reset();
        ServerConfig::resetRunState();
        resetThemeEffects();
        StorageEnvironment::reset();
        // Goes last: deleting it removes the folder that the objects above may have been using.
        dir.reset();
    }
    // Serves the theme's sections and loads them into the application's theme.
    bool loadTheme(const QByteArray& sections)
    {
        // The theme is served at "/s/xml/theme.xml", below the absolute address given to the theme
        // in setUp.
        return loadServedTheme(*server, *app->applicationTheme, THEME_ROOT + "xml/theme.xml", sections);
    }
    // Makes `name` the session user, as a login does.
    static void logInAs(const QString& name)
    {
        FormatterFactory::getInstance()->setUser(std::make_shared<User>(name, QStringLiteral("pw")));
    }
    ViewNavigator* navigator() const { return app->viewNavigator(); }
    // Dispatches the view request and returns the screen it opened, if any.
    template <class V>
    V* open(const QString& viewId)
    {
        // The request goes to the application's navigator, while the screen is read from its view
        // navigator. The result is null when the active view is not a V; a V that was already
        // active before the request is returned too.
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, viewId);
        app->navigator()->dispatchEvent(go);
        QCoreApplication::processEvents();
        return qobject_cast<V*>(navigator()->activeView());
    }
};
