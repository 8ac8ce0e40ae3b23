#pragma once

#include "../map/SampleClientRunTest.h"

#include "app/widgets/LoadingOverlay.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/ViewNavigator.h"
#include "infosheet/sheet/FicheInfoManager.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "offline/OfflineInstaller.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "search/search/SearchInstaller.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDir>
#include <QFileInfo>

// The whole client on the sample application with its offline side: the
// program's installers, a fresh work mode, and the questions on screen.
class OfflineClientRunTest : public SampleClientRunTest {
protected:
    void setUpOfflineRun()
    {
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LoadingOverlay::FADE_DURATION = 0;
        setUpRun();
        runToMap([](OrvikMobileGP& app) {
            InfoSheetInstaller::install(app);
            SearchInstaller::install(app);
            OfflineInstaller::install(app);
            static_cast<FicheInfoManager*>(app.ficheInfoManager)->setLocalReadDelay(10);
        });
    }
    void tearDownOfflineRun()
    {
        tearDownRun();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LoadingOverlay::FADE_DURATION = LoadingOverlay::DEFAULT_FADE_DURATION;
    }

    QWidget* goToView(const QString& viewId, const QVariant& data = {})
    {
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, viewId, data);
        m_run->app->navigator()->dispatchEvent(go);
        return m_run->app->viewNavigator()->activeView();
    }
    // The open questions with that title, oldest first.
    QList<SimpleConfirmPopUp*> questions(const QString& title) const
    {
        QList<SimpleConfirmPopUp*> open;
        for (SimpleConfirmPopUp* popUp : m_run->window.findChildren<SimpleConfirmPopUp*>())
            if (popUp->isVisible() && !popUp->isClosed() && popUp->alertTitle() == title)
                open << popUp;
        return open;
    }
    // The busy state ended and its overlay gone, as the user sees the screen.
    bool idle() const
    {
        const auto overlays = m_run->window.findChildren<LoadingOverlay*>();
        return !m_run->app->isLoading() && !ConnectionPool::getInstance()->isSwitching()
               && std::none_of(overlays.begin(), overlays.end(), [](LoadingOverlay* o) { return o->isVisible(); });
    }
    // The folder of a work mode of the sample application.
    static QString modeFolder(const QString& mode)
    {
        return QDir::cleanPath(StorageEnvironment::documentsRoot() + QLatin1Char('/') + PersistorBase::PREFIX_APPNAME
                               + QLatin1Char('/') + mode);
    }
    static QString folderOf(const PersistorBase* store)
    {
        return store && store->sqlConnection() ? QFileInfo(store->sqlConnection()->filePath()).absolutePath()
                                               : QString();
    }
};
