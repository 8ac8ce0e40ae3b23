#pragma once

#include "app/shell/ApplicationManagerBase.h"

class OrvikMobileGP;
class QueueLoadingEvent;
class SyncManagerEvent;

// The application manager of the application object: saves the chosen
// application in the list once its configuration is read, then loads the
// theme, then chooses how the user logs in.
class ApplicationManager : public ApplicationManagerBase {
    Q_OBJECT
public:
    explicit ApplicationManager(OrvikMobileGP* app, QObject* parent = nullptr);
    ~ApplicationManager() override;

    OrvikMobileGP* app() const { return m_app; }

protected:
    void armConfigurationStep() override;

private:
    void onConfigurationDone(QueueLoadingEvent& event);
    void onThemeDone(QueueLoadingEvent& event);
    void onThemeFailed(Event& event);
    void chooseLogin();
    // The network came back: a login made offline opens its server session.
    void onNetworkChange(SyncManagerEvent& event);

    OrvikMobileGP* m_app;
};
