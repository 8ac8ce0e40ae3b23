#pragma once

#include "app/menu/MenuItem.h"
#include "protocol/events/ManagerBase.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>

#include <pugixml.hpp>

class IMapManager;
class ILayerSwitchManager;
class IProxSearchManager;
class ITextSearchManager;
class IXmlLoaderPersistor;
class XmlAnswer;

// Fetches the functionality tree that the server answers at every login,
// reads it into menu entries and hands each top-level group to its consumer;
// offline it replays the copy kept in the file store. Only a tree answered
// with status "0" replaces the kept copy. Ends with "continueLoad", or with
// "functionalitiesFailed" after an alert when the tree is unusable.
class PlanInteractifManagerBase : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString PERSISTOR_ORVIK_FUNC = QStringLiteral("ORVIK_FUNC");
    static inline const QString PROX_SEARCH_ID = QStringLiteral("prox");
    static inline const QString TEXT_SEARCH_ID = QStringLiteral("text");
    static inline const QString EXTRAS_SEARCH_ID = QStringLiteral("extras");
    static inline const QString SERVICES_SEARCH_ID = QStringLiteral("services");
    static inline const QString PLUGINS_SEARCH_ID = QStringLiteral("plugins");
    static inline const QString EXTENSION_NAME = QStringLiteral("MobileOstrel.action");
    static inline const QString GET_FUNCTIONS = QStringLiteral("GetFunctions");
    static inline const QString GOOGLE_MAPS_LABEL = QStringLiteral("Google Maps");
    // The tree could not be used; the start-up chain stops here.
    static inline const QString FUNCTIONALITIES_FAILED = QStringLiteral("functionalitiesFailed");

    static inline const QString NO_EXTENSION_LOG = QStringLiteral("Extension Ostrel Grand Public non disponible");
    static inline const QString NO_EXTENSION_ALERT =
        QStringLiteral("L'extension Ostrel Grand Public n'est pas définie comme extension de l'application Orvik");
    static inline const QString ERROR_ANSWER_LOG =
        QStringLiteral("Erreur lors de la récupération du fonctionnel Orvik: ");
    static inline const QString ERROR_ANSWER_ALERT = QStringLiteral("Erreur lors de la récupération du fonctionnel Orvik");
    static inline const QString NOTHING_STORED_ALERT = QStringLiteral("Impossible de récupérer ");

    // What receives the extras entries (the extras manager).
    struct ExtrasConsumer {
        std::function<void(const MenuItemList&)> addExtraMenuItems;
        std::function<void(const MenuItemList&)> setExtrasItems;
        explicit operator bool() const { return bool(addExtraMenuItems); }
    };
    // What receives the plugin names to preload (the plugin host); none is
    // an unset list.
    struct PluginConsumer {
        std::function<std::optional<QStringList>()> mustPreloadPluginNames;
        std::function<void(const QStringList&)> setMustPreloadPluginNames;
        explicit operator bool() const { return bool(mustPreloadPluginNames) && bool(setMustPreloadPluginNames); }
    };
    using FileStoreSource = std::function<IXmlLoaderPersistor*()>;

    // The file store is asked for each time (the application object makes it late).
    explicit PlanInteractifManagerBase(FileStoreSource fileStore = {}, QObject* parent = nullptr);
    ~PlanInteractifManagerBase() override;

    // Fetches the tree; offline replays the kept copy.
    void getOrvikFunctionalities();
    // Reads one answer as the server's (stored when good) or as the kept copy.
    void handleAnswer(const XmlAnswer& answer, bool fromServer);

    // Also waits, once, for the map to be built, to hand the base maps on.
    void setMapManager(IMapManager* manager);
    IMapManager* mapManager() const;
    void setProxSearchManager(IProxSearchManager* manager);
    void setTextSearchManager(ITextSearchManager* manager);
    void setLayerSwitchManager(ILayerSwitchManager* manager);
    void setExcludeGoogleMaps(bool exclude) { m_excludeGoogleMaps = exclude; }

    void setExtrasConsumer(ExtrasConsumer consumer) { m_extras = std::move(consumer); }
    void setPluginConsumer(PluginConsumer consumer) { m_plugins = std::move(consumer); }
    // The extras manager: anything with addExtraMenuItems(list) and setExtrasItems(list).
    template <class Extras>
    void setExtrasManager(Extras* manager);
    // The plugin host: anything with mustPreloadPluginNames() (a list or an
    // optional list) and setMustPreloadPluginNames(list).
    template <class Plugins>
    void setPluginManager(Plugins* manager);

    // The keys of the kept copy: the session user's, and the application's fallback.
    QString persistorID() const;
    QString persistorIDAnonymous() const;
    IXmlLoaderPersistor* filePersistor() const;

    // The services group of the last tree, kept for the base-map switcher.
    MenuItemPtr servicesGroup() const { return m_servicesGroup; }

    // The entries of the ITEM children of `node`, in the group context given.
    MenuItemList parseItems(const pugi::xml_node& node, const QString& context = QString());

private:
    void fail(const QString& alert);
    void readStored(const QString& key, bool last);
    void handOut(const MenuItemList& groups);
    void handPlugins(const MenuItemPtr& group);
    MenuItemPtr buildEntry(const pugi::xml_node& item, const QString& context, QString* childContext);
    void onMapBuilt(Event& event);

    FileStoreSource m_fileStore;
    QPointer<IMapManager> m_mapManager;
    QPointer<IProxSearchManager> m_proxSearchManager;
    QPointer<ITextSearchManager> m_textSearchManager;
    QPointer<ILayerSwitchManager> m_layerSwitchManager;
    ExtrasConsumer m_extras;
    PluginConsumer m_plugins;
    MenuItemPtr m_servicesGroup;
    bool m_excludeGoogleMaps = false;
};

template <class Extras>
void PlanInteractifManagerBase::setExtrasManager(Extras* manager)
{
    if (!manager) {
        m_extras = {};
        return;
    }
    QPointer<Extras> guard(manager);
    m_extras.addExtraMenuItems = [guard](const MenuItemList& items) {
        if (guard)
            guard->addExtraMenuItems(items);
    };
    m_extras.setExtrasItems = [guard](const MenuItemList& items) {
        if (guard)
            guard->setExtrasItems(items);
    };
}

template <class Plugins>
void PlanInteractifManagerBase::setPluginManager(Plugins* manager)
{
    if (!manager) {
        m_plugins = {};
        return;
    }
    QPointer<Plugins> guard(manager);
    m_plugins.mustPreloadPluginNames = [guard]() -> std::optional<QStringList> {
        if (!guard)
            return std::nullopt;
        return guard->mustPreloadPluginNames();
    };
    m_plugins.setMustPreloadPluginNames = [guard](const QStringList& names) {
        if (guard)
            guard->setMustPreloadPluginNames(names);
    };
}
