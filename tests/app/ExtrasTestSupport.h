#pragma once

#include "FakeCommandAnswers.h"
#include "FakeServer.h"
#include "app/ports/ILayerSwitchManager.h"
#include "app/ports/ILegendManager.h"
#include "app/ports/IMapManager.h"
#include "app/menu/MenuItem.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

// The map manager of the map library as the extras and analyses see it: a
// fixed extent and size, a legend read from each map answer as the request
// handler does, and an optional map widget.
class MapManagerDouble : public IMapManager {
public:
    // Tests compare the extent and size items of a sent command with these same constants.
    static inline const QString EXTENT = QStringLiteral("650000@6860000@10000@6000");
    static inline const QString SIZE = QStringLiteral("800@600");

    void setServiceNamesToLoad(const QStringList& names) override { m_names = names; }
    QStringList serviceNamesToLoad() const override { return m_names; }
    // The node points into the document owned by the double, so it is valid until the next
    // setInitialLegend. Before the first one the document is empty and the node is null.
    pugi::xml_node initialLegend() const override { return m_initialLegend.document_element(); }
    QString currentExtentFormattedOrvik() const override { return EXTENT; }
    QString outputSize() const override { return SIZE; }
    MapContainer* mapContainer() const override { return map; }
    void resetExtent() override { ++resets; }
    RequestCallback sendToMapCallback() override
    {
        // The callback captures the double itself, which therefore has to outlive any request
        // still holding it.
        return [this](const XmlAnswer& answer) {
            ++mapAnswers;
            // An answer without a LEGENDE gives a null node, and the listeners are still called
            // with it.
            const pugi::xml_node legend = answer.root().child("LEGENDE");
            for (const auto& [owner, listener] : std::as_const(m_listeners)) {
                // The guarded pointer turns null when its owner is destroyed, so that owner's
                // listener is skipped. The entry stays in the list, and listenerCount still
                // includes it.
                if (owner)
                    listener(legend);
            }
        };
    }
    void listenToMapReceived(QObject* owner, MapReceivedListener listener) override
    {
        m_listeners.append({QPointer<QObject>(owner), std::move(listener)});
    }

    void setInitialLegend(const char* xml) { m_initialLegend.load_string(xml, XmlAnswer::PARSE_OPTIONS); }
    int listenerCount() const { return int(m_listeners.size()); }

    MapContainer* map = nullptr;
    int resets = 0;
    int mapAnswers = 0;

private:
    QStringList m_names;
    pugi::xml_document m_initialLegend;
    QList<std::pair<QPointer<QObject>, MapReceivedListener>> m_listeners;
};

// The legend manager: every call written down as one line.
class LegendManagerDouble : public ILegendManager {
public:
    void toggleLayerVisibility(const QString& layerType, const QString& label, bool checked) override
    {
        // The three values are filled in at once, so a label holding "%1" is kept as it is. For
        // "a", "b" and true the line reads "toggle a b checked".
        calls << QStringLiteral("toggle %1 %2 %3").arg(layerType, label, checked ? "checked" : "unchecked");
    }
    void refreshLegendState(const QString& state) override { calls << QStringLiteral("state ") + state; }
    void loadFromLocal(const QString& id) override { calls << QStringLiteral("local ") + id; }
    void loadSelectionFromLocal(const QString& id) override { calls << QStringLiteral("selection ") + id; }
    QStringList loadedSelectionLayers() const override { return selections; }

    QStringList calls;
    QStringList selections;
};

// The base-map switcher: a new "Google Maps" entry with the given map types
// each time it is asked, none when there are no types.
class LayerSwitchManagerDouble : public ILayerSwitchManager {
public:
    void setLookUpServices(bool lookUp) override { lookUpServices = lookUp; }
    std::shared_ptr<MenuItem> getGoogleMapsMenuItem() override
    {
        if (googleTypes.isEmpty())
            return nullptr;
        auto google = std::make_shared<MenuItem>();
        google->setLabel(QStringLiteral("Google Maps"));
        MenuItemList children;
        for (const QString& type : std::as_const(googleTypes)) {
            auto child = std::make_shared<MenuItem>();
            child->setLabel(type);
            // The item type is set on the children; the parent entry keeps the default one.
            child->setItemType(12);
            children << child;
        }
        google->setChildren(children);
        return google;
    }
    void setMenuItems(const QList<std::shared_ptr<MenuItem>>& items) override { menuItems = items; }

    bool lookUpServices = true;
    QStringList googleTypes;
    MenuItemList menuItems;
};

// Builds an entry without children or icon. The returned pointer can be kept by a test to check
// that the very same entry comes back in an event.
inline MenuItemPtr extrasEntry(const QString& label, int itemType, bool toggled = false)
{
    auto entry = std::make_shared<MenuItem>();
    entry->setLabel(label);
    entry->setItemType(itemType);
    entry->setToggled(toggled);
    return entry;
}

// Points the command builder and the queue at the fake server as user "demo", online.
inline void useFakeServer(FakeServer& server)
{
    // Comes first, so that the configuration and the user are set on a fresh instance and not on
    // one left by an earlier test.
    FormatterFactory::reset();
    auto config = std::make_shared<ServerConfig>();
    // The last character of the base URL is dropped because the folder set next begins with its
    // own slash.
    config->setServerAddress(server.baseUrl().toString().chopped(1));
    config->setFolder(QStringLiteral("/demo/"));
    config->setServerPort(QStringLiteral("8100"));
    FormatterFactory::getInstance()->setServerConfig(config);
    auto user = std::make_shared<User>(QStringLiteral("demo"), QStringLiteral("demo"));
    user->setId(QStringLiteral("D3M0S3SS10N"));
    FormatterFactory::getInstance()->setUser(user);
    RequestManager::resetInstance();
    // This is a static flag: it keeps its value after the test until something sets it again.
    RequestManager::IS_ONLINE = true;
}

// The commands of that word the server received, as their ACTION items.
inline QList<QHash<QString, QString>> receivedCommands(const FakeServer& server, const QString& word)
{
    // Keeps the order of arrival. The list is empty when no such command has come in yet, so a
    // caller must wait for the request before it takes the first element.
    QList<QHash<QString, QString>> found;
    for (const FakeRequest& request : server.requests()) {
        if (request.commandWord == word)
            found << FakeCommandAnswers::actionItems(request);
    }
    return found;
}
