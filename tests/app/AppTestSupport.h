#pragma once

#include "protocol/log/DebugLogger.h"
#include "protocol/net/IXmlLoaderPersistor.h"

#include <QHash>
#include <QTimer>

#include <algorithm>

// The file store as the loaders see it, kept in memory; `offline` makes the
// loaders read from it instead of the network.
struct MemoryFileStore : IXmlLoaderPersistor {
    QHash<QString, QString> files;
    bool offline = false;

    bool useMe() override { return offline; }
    void getFile(const QString& url, FileHandler handler) override
    {
        const auto it = files.constFind(url);
        const QString key = it == files.constEnd() ? QString() : url;
        const QString data = it == files.constEnd() ? QString() : *it;
        QTimer::singleShot(0, [handler, key, data] { handler(key, data); });
    }
    void putFile(const QString& url, const QString& data) override { files.insert(url, data); }
};

// How many cached log lines hold the text.
inline int loggedCount(const QString& text)
{
    const auto& log = DebugLogger::cacheLog();
    return int(std::count_if(log.begin(), log.end(),
                             [&text](const DebugMessage& m) { return m.message().contains(text); }));
}

#include "FakeServer.h"
#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"

#include <QtTest>

// What reading a theme changes beyond the theme object, back to the start.
inline void resetThemeEffects()
{
    CapabilitiesConfig::resetShared();
    AllInOneTool::INFO_TAP_DELAY = 700;
    PanAndPinchMappingTool::INFO_TAP_DELAY = 700;
}

// Serves `body` inside a THEME root at `file` and loads it into the theme,
// applying it when it loaded as the application manager does; the theme's
// events in order. False when no step ended.
inline bool loadServedTheme(FakeServer& server, ApplicationTheme& theme, const QString& file,
                            const QByteArray& body, QStringList* events = nullptr)
{
    server.setFile(file, "<THEME>" + body + "</THEME>");
    QStringList seen;
    QList<ListenerId> ids;
    for (const QString& type : {ApplicationThemeBase::THEME_LOADED, ApplicationThemeBase::THEME_APPLIED,
                                ApplicationThemeBase::THEME_FAILED})
        ids << theme.addEventListener(type, [&seen, type](Event&) { seen << type; });
    theme.initialize();
    const bool ended = QTest::qWaitFor([&seen] { return !seen.isEmpty(); }, 5000);
    // Room for a second ending, which would be a fault.
    QTest::qWait(20);
    if (ended && seen.first() == ApplicationThemeBase::THEME_LOADED)
        theme.applyTheme();
    const QStringList types{ApplicationThemeBase::THEME_LOADED, ApplicationThemeBase::THEME_APPLIED,
                            ApplicationThemeBase::THEME_FAILED};
    for (int i = 0; i < ids.size(); ++i)
        theme.removeEventListener(types.at(i), ids.at(i));
    if (events)
        *events = seen;
    return ended;
}
