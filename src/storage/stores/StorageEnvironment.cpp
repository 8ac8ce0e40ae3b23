/*
 * Keeps the settings and callbacks that the storage code reads from the application in one
 * process-wide state, reached through static accessors. Values are looked up at each call, so a
 * change takes effect at the next read. Callbacks are optional: without them the busy calls do
 * nothing and alerts go to VyAlert.
 */
#include "storage/stores/StorageEnvironment.h"

#include "protocol/ui/VyAlert.h"

#include "protocol/log/DebugLogger.h"

#include <QStandardPaths>

namespace {
// The member initialisers are the defaults that reset() brings back, so a new setting needs its
// default here.
struct State {
    QString documentsRoot;
    QString removableRoot = QStringLiteral("/storage");
    StorageEnvironment::BusyHandler setLoading;
    StorageEnvironment::BusyHandler setNotLoading;
    StorageEnvironment::AlertHandler alert;
    bool permission = true;
    int maxOfflineGeometries = StorageEnvironment::DEFAULT_MAX_OFFLINE_GEOMETRIES;
    bool useGeometryExtent = false;
};

// Built on first use, so it can be called during the initialisation of other static objects.
State& state()
{
    static State s;
    return s;
}
}

QString StorageEnvironment::documentsRoot()
{
    // Empty stands for "not set", so setting an empty path returns to the platform's location.
    if (state().documentsRoot.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return state().documentsRoot;
}

void StorageEnvironment::setDocumentsRoot(const QString& path)
{
    state().documentsRoot = path;
}

QString StorageEnvironment::removableStorageRoot()
{
    return state().removableRoot;
}

void StorageEnvironment::setRemovableStorageRoot(const QString& path)
{
    state().removableRoot = path;
}

void StorageEnvironment::setBusyHandlers(BusyHandler setLoading, BusyHandler setNotLoading)
{
    // Both handlers are replaced together; passing an empty one turns that notification off.
    state().setLoading = std::move(setLoading);
    state().setNotLoading = std::move(setNotLoading);
}

void StorageEnvironment::setLoading()
{
    if (state().setLoading)
        state().setLoading();
}

void StorageEnvironment::setNotLoading()
{
    if (state().setNotLoading)
        state().setNotLoading();
}

void StorageEnvironment::setAlertHandler(AlertHandler handler)
{
    state().alert = std::move(handler);
}

void StorageEnvironment::alert(const QString& text)
{
    if (state().alert)
        state().alert(text);
    else
        VyAlert::info(text);
}

bool StorageEnvironment::storagePermissionGranted()
{
    return state().permission;
}

void StorageEnvironment::setStoragePermissionGranted(bool granted)
{
    state().permission = granted;
}

int StorageEnvironment::maxOfflineGeometries()
{
    return state().maxOfflineGeometries;
}

void StorageEnvironment::setMaxOfflineGeometries(int value)
{
    state().maxOfflineGeometries = value;
}

bool StorageEnvironment::useGeometryExtent()
{
    return state().useGeometryExtent;
}

void StorageEnvironment::setUseGeometryExtent(bool value)
{
    state().useGeometryExtent = value;
}

void StorageEnvironment::reset()
{
    // Also drops the installed handlers and puts the permission back to granted.
    state() = State();
}
