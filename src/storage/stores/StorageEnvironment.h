#pragma once

#include <QString>

#include <functional>

// What the storage layer needs of the application shell, which sits above it:
// the folders databases live in, the busy state, user messages, the storage
// permission and the capability limits of the theme. The shell fills these
// at start-up; tests point the folders at a temporary directory.
class StorageEnvironment {
public:
    // The documents folder (DOCS); the platform's documents location unless set.
    static QString documentsRoot();
    static void setDocumentsRoot(const QString& path);

    // The folder holding the removable volumes ("/storage" on the devices);
    // its "extSdCard" and "sdcard1" entries and its volume-shaped entries are
    // searched for databases.
    static QString removableStorageRoot();
    static void setRemovableStorageRoot(const QString& path);

    // Busy state of the application object (entered and left, not counted).
    using BusyHandler = std::function<void()>;
    static void setBusyHandlers(BusyHandler setLoading, BusyHandler setNotLoading);
    static void setLoading();
    static void setNotLoading();

    // An information pop-up for the user (VyAlert::info unless a handler is set).
    using AlertHandler = std::function<void(const QString& text)>;
    static void setAlertHandler(AlertHandler handler);
    static void alert(const QString& text);

    // Nothing is opened before the platform grants access to storage.
    static bool storagePermissionGranted();
    static void setStoragePermissionGranted(bool granted);

    // Capability limits of the theme, read by the geometry stores.
    static constexpr int DEFAULT_MAX_OFFLINE_GEOMETRIES = 400;
    static int maxOfflineGeometries();
    static void setMaxOfflineGeometries(int value);
    static bool useGeometryExtent();
    static void setUseGeometryExtent(bool value);

    // Back to the defaults.
    static void reset();
};
