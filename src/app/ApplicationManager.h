#pragma once

#include "app/ApplicationManagerBase.h"

class OrvikMobileGP;
class QueueLoadingEvent;

// The application manager of the application object: saves the chosen
// application in the list once its configuration is read, then loads the
// theme, then chooses how the user logs in.
class ApplicationManager : public ApplicationManagerBase {
    Q_OBJECT
public:
    explicit ApplicationManager(OrvikMobileGP* app, QObject* parent = nullptr);

    OrvikMobileGP* app() const { return m_app; }

protected:
    void armConfigurationStep() override;

private:
    void onConfigurationDone(QueueLoadingEvent& event);
    void onThemeDone(QueueLoadingEvent& event);
    void onThemeFailed(Event& event);
    void chooseLogin();

    OrvikMobileGP* m_app;
};
