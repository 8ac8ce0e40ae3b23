/*
 * Serves icons from one shared state that holds an image hash in memory and a file store made on
 * demand. Icon paths are turned into a label by iconKey, which asks the registered sources, and
 * that label is the key in both places. putFile writes to both, while each getter looks in just
 * one.
 */
#include "storage/stores/ImageSyncManager.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "storage/stores/IIconLabelSource.h"

#include <memory>

namespace {
struct State {
    std::unique_ptr<FileAsyncPersistor> persistor;
    QHash<QString, QImage> memory;
    // The sources are not owned: each must outlive its registration here, or be replaced with null
    // first.
    IIconLabelSource* proxSearch = nullptr;
    IIconLabelSource* extras = nullptr;
};

State& state()
{
    static State s;
    return s;
}
}

bool ImageSyncManager::useMe()
{
    return !RequestManager::IS_ONLINE;
}

FileAsyncPersistor* ImageSyncManager::persistor()
{
    State& s = state();
    if (!s.persistor) {
        s.persistor = std::make_unique<FileAsyncPersistor>(DATABASE_NAME, true, [](QueuedPersistor*) {
            DebugLogger::info(QStringLiteral("DB ") + DATABASE_NAME + QStringLiteral(" init OK"), "ImageSyncManager",
                              "onFileAsyncPersistorInit");
        });
        s.persistor->setEncodeImages(false);
    }
    return s.persistor.get();
}

void ImageSyncManager::setProxSearchSource(IIconLabelSource* source)
{
    state().proxSearch = source;
}

void ImageSyncManager::setExtrasSource(IIconLabelSource* source)
{
    state().extras = source;
}

QString ImageSyncManager::iconKey(const QString& iconPath)
{
    const State& s = state();
    // A manager that does not exist yet knows no item.
    for (const IIconLabelSource* source : {s.proxSearch, s.extras}) {
        if (!source)
            continue;
        const QString label = source->labelForIconPath(iconPath);
        // A null label sends the search to the next source; when both know the path, the first
        // one's label wins.
        if (!label.isNull())
            return label;
    }
    return {};
}

void ImageSyncManager::putFile(const QString& iconPath, const QImage& bitmap)
{
    FileAsyncPersistor* store = persistor();
    const QString key = iconKey(iconPath);
    if (key.isNull())
        return;
    // Filled before the store is written, so getFileLocalCache finds the icon at once.
    state().memory.insert(key, bitmap);
    store->putFile(key, bitmap);
}

void ImageSyncManager::putFileLocal(const QString& key, const QImage& bitmap)
{
    state().memory.insert(key, bitmap);
}

QImage ImageSyncManager::getFileLocalCache(const QString& iconPath)
{
    const QString key = iconKey(iconPath);
    if (key.isNull())
        return {};
    return state().memory.value(key);
}

void ImageSyncManager::getFile(const QString& iconPath, FileAsyncPersistor::ImageHandler handler)
{
    const QString key = iconKey(iconPath);
    if (key.isNull())
        return;
    // The memory hash is not consulted, so a bitmap given to putFileLocal alone is not what this
    // read returns.
    persistor()->getFile(key, std::move(handler));
}

void ImageSyncManager::reset()
{
    // Replacing the state destroys the store, so pointers obtained earlier from persistor() become
    // invalid; the next call makes a new store.
    state() = State();
}
