#pragma once

#include "storage/stores/FileAsyncPersistor.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>

class IIconLabelSource;

// The icons of the proximity searches and of the extras menu, kept as raw
// pixels in the "app_assets" database so that markers and list items show
// them offline, with a memory cache in front. An icon is stored under the
// label of the item that shows it.
class ImageSyncManager {
public:
    static inline const QString DATABASE_NAME = QStringLiteral("app_assets");

    ImageSyncManager() = delete;

    // True while offline: callers show the icon from its path while online.
    static bool useMe();
    // Keeps the icon in memory and stores it.
    static void putFile(const QString& iconPath, const QImage& bitmap);
    // Keeps a bitmap in memory only, under the icon key it is given.
    static void putFileLocal(const QString& key, const QImage& bitmap);
    // From memory only; null when the path has no key or nothing is kept.
    static QImage getFileLocalCache(const QString& iconPath);
    // (icon key, bitmap) or (icon key, bytes) when the pixels cannot be
    // rebuilt, (null, nothing) when not stored; never answered for a path
    // that no item shows.
    static void getFile(const QString& iconPath, FileAsyncPersistor::ImageHandler handler);

    // The proximity-search manager is asked first, then the extras manager.
    static void setProxSearchSource(IIconLabelSource* source);
    static void setExtrasSource(IIconLabelSource* source);
    // The icon key of a path; null when no item shows that icon.
    static QString iconKey(const QString& iconPath);

    // The icon store, made on first use.
    static FileAsyncPersistor* persistor();
    // Forgets the store, the memory cache and the sources (tests).
    static void reset();
};
