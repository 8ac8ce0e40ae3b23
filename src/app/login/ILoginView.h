#pragma once

class IApplicationManager;
class ILoginManager;
class QWidget;

// A login window as the login manager drives it.
class ILoginView {
public:
    virtual ~ILoginView() = default;

    virtual void setApplicationManager(IApplicationManager* manager) = 0;
    virtual void setLoginManager(ILoginManager* manager) = 0;
    // A login request leaves.
    virtual void lock() = 0;
    // A login ended without success, or the screen saw it succeed.
    virtual void unlock() = 0;
    // The window itself, to place it on the pop-up layer.
    virtual QWidget* loginWidget() = 0;
};
