/*
 * Loads the functionality tree from the server or the file store, parses it into menu entries and
 * distributes its groups. Both sources meet in handleAnswer(), which checks the status, stores a
 * good server answer, clears the extras, and calls parseItems() and then handOut(). Consumers must
 * be set before the answer arrives, because a group whose consumer is absent is not kept for it.
 * The services group is the exception: it stays in m_servicesGroup until onMapBuilt() passes it to
 * the layer switcher.
 */
#include "app/menu/PlanInteractifManagerBase.h"

#include "app/ports/ILayerSwitchManager.h"
#include "app/ports/IMapManager.h"
#include "app/ports/IProxSearchManager.h"
#include "app/ports/ITextSearchManager.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/menu/ProxSearch.h"
#include "app/shell/QueueLoadingEvent.h"
#include "app/menu/TextSearch.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IXmlLoaderPersistor.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/User.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/util/XMLUtils.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/PersistorBase.h"

#include <vector>

namespace {

// Only the exact text "false" hides an entry; a missing attribute reads as an empty string and
// leaves it visible.
bool isHidden(const pugi::xml_node& item)
{
    if (QString::fromUtf8(item.attribute("visible").value()) == QLatin1String("false"))
        return true;
    // The element is tested first, so an entry without it counts as available.
    const pugi::xml_node available = item.child("AVAILABLE_FOR_FLEX");
    return available && XMLUtils::textContent(available) == QLatin1String("false");
}

// Every entry below the list, each before its own sub-entries.
QStringList labelsDepthFirst(const MenuItemList& items)
{
    QStringList labels;
    // The back of the vector is taken first, so lists are pushed reversed to come out in document
    // order: A with children A1 and A2, followed by B, gives A, A1, A2, B.
    std::vector<MenuItemPtr> pending(items.rbegin(), items.rend());
    while (!pending.empty()) {
        const MenuItemPtr item = pending.back();
        pending.pop_back();
        labels << item->label();
        const MenuItemList& children = item->children();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return labels;
}

} // namespace

PlanInteractifManagerBase::PlanInteractifManagerBase(FileStoreSource fileStore, QObject* parent)
    : ManagerBase(parent), m_fileStore(std::move(fileStore))
{
}

PlanInteractifManagerBase::~PlanInteractifManagerBase()
{
    // The QPointer is null if the map manager was destroyed first, and then there is no listener
    // left to remove.
    if (m_mapManager)
        m_mapManager->removeEventListener(IMapManager::MAP_BUILT, this, &PlanInteractifManagerBase::onMapBuilt);
}

// Null when no source was given or the source has no store yet; callers must test for it.
IXmlLoaderPersistor* PlanInteractifManagerBase::filePersistor() const
{
    return m_fileStore ? m_fileStore() : nullptr;
}

QString PlanInteractifManagerBase::persistorIDAnonymous() const
{
    return PersistorBase::PREFIX_APPNAME + QLatin1Char('_') + PERSISTOR_ORVIK_FUNC;
}

// The user's name is put before the anonymous key, so users of one device keep separate copies.
// Without a formatter factory or a user, both keys are the same.
QString PlanInteractifManagerBase::persistorID() const
{
    IFormatterFactory* builder = FormatterFactory::getInstance();
    const std::shared_ptr<User> user = builder ? builder->user() : nullptr;
    if (!user)
        return persistorIDAnonymous();
    return user->name() + QLatin1Char('_') + persistorIDAnonymous();
}

// Detaching from the previous manager first keeps a single registration, even when the same
// manager is set twice. Setting a manager also arms the one-time listener again.
void PlanInteractifManagerBase::setMapManager(IMapManager* manager)
{
    if (m_mapManager)
        m_mapManager->removeEventListener(IMapManager::MAP_BUILT, this, &PlanInteractifManagerBase::onMapBuilt);
    m_mapManager = manager;
    // Before the switcher's own handling of the same event.
    if (manager)
        manager->addEventListener(IMapManager::MAP_BUILT, this, &PlanInteractifManagerBase::onMapBuilt, 3);
}

IMapManager* PlanInteractifManagerBase::mapManager() const
{
    return m_mapManager;
}

void PlanInteractifManagerBase::setProxSearchManager(IProxSearchManager* manager)
{
    m_proxSearchManager = manager;
}

void PlanInteractifManagerBase::setTextSearchManager(ITextSearchManager* manager)
{
    m_textSearchManager = manager;
}

void PlanInteractifManagerBase::setLayerSwitchManager(ILayerSwitchManager* manager)
{
    m_layerSwitchManager = manager;
}

// Takes one of two paths: a store that says to use it is read locally and no request is sent;
// otherwise the request goes out and the answer is handled later in the callback.
void PlanInteractifManagerBase::getOrvikFunctionalities()
{
    IXmlLoaderPersistor* store = filePersistor();
    if (store && store->useMe()) {
        readStored(persistorID(), false);
        return;
    }
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder) {
        fail(ERROR_ANSWER_ALERT);
        return;
    }
    const QString body = builder->createPluginCommand(EXTENSION_NAME, {{QStringLiteral("PLUGIN_ACTION"), GET_FUNCTIONS}});
    // The answer may come after this object is gone; the guarded pointer turns the callback into a
    // no-op then.
    QPointer<PlanInteractifManagerBase> self(this);
    RequestManager::getInstance()->sendRequest(body, [self](const XmlAnswer& answer) {
        if (self)
            self->handleAnswer(answer, true);
    });
}

// Tries at most two keys: the first call passes the user's key with last false, and a miss calls
// again with the anonymous key and last true. That flag is what ends the chain. The caller must
// have checked that a store exists.
void PlanInteractifManagerBase::readStored(const QString& key, bool last)
{
    IXmlLoaderPersistor* store = filePersistor();
    const QString fallback = persistorIDAnonymous();
    QPointer<PlanInteractifManagerBase> self(this);
    store->getFile(key, [self, last, fallback](const QString& foundKey, const QString& data) {
        if (!self)
            return;
        // A null key means nothing was found, which differs from a copy that was found but is
        // blank.
        if (foundKey.isNull()) {
            if (last)
                self->fail(NOTHING_STORED_ALERT + fallback);
            else
                self->readStored(fallback, true);
            return;
        }
        // A blank copy takes the path of an empty answer, so the user gets the missing-extension
        // alert and the anonymous key is not tried.
        if (data.trimmed().isEmpty()) {
            self->handleAnswer(XmlAnswer(), false);
            return;
        }
        QString error;
        const XmlAnswer answer = XmlAnswer::parseText(data, &error);
        // An unreadable copy ends the load here too, without falling back to the other key.
        if (answer.isNull()) {
            DebugLogger::error(QStringLiteral("Copie locale du fonctionnel Orvik illisible (") + foundKey
                                   + QStringLiteral("): ") + error,
                               self.data(), QStringLiteral("getOrvikFunctionalities"));
            self->fail(NOTHING_STORED_ALERT + foundKey);
            return;
        }
        self->handleAnswer(answer, false);
    });
}

// Shared end of the failure paths: the alert is raised first, then the event tells listeners that
// no tree will follow.
void PlanInteractifManagerBase::fail(const QString& alert)
{
    VyAlert::error(alert);
    Event failed(FUNCTIONALITIES_FAILED);
    dispatchEvent(failed);
}

// Order matters: the checks come before the store is written or a consumer is touched, so a bad
// answer leaves the earlier state as it was.
void PlanInteractifManagerBase::handleAnswer(const XmlAnswer& answer, bool fromServer)
{
    const QString method = QStringLiteral("onOrvikFunctionalities");
    // Covers both a missing answer and a text answer made only of white space.
    const bool empty = answer.isNull() || (answer.isText() && answer.toString().trimmed().isEmpty());
    if (empty) {
        DebugLogger::error(NO_EXTENSION_LOG, this, method);
        fail(NO_EXTENSION_ALERT);
        return;
    }
    const pugi::xml_node root = answer.root();
    const pugi::xml_attribute code = root.child("status").attribute("code");
    // A missing status element also ends up here, since pugixml returns an empty attribute for it.
    if (!code || QString::fromUtf8(code.value()) != QLatin1String("0")) {
        // The kept copy stays: an error answer must not spoil the next offline start.
        DebugLogger::error(ERROR_ANSWER_LOG + answer.toString(), this, method);
        fail(ERROR_ANSWER_ALERT);
        return;
    }
    // A replayed copy is not written back; only a server answer is stored, under the current
    // user's key.
    if (fromServer) {
        if (IXmlLoaderPersistor* store = filePersistor())
            store->putFile(persistorID(), answer.toString());
    }
    if (m_layerSwitchManager)
        m_layerSwitchManager->setLookUpServices(false);
    // Cleared before handOut(), which may add entries from both the extras and the services
    // groups; clearing later would lose them. The second test is needed because the consumer's
    // bool covers addExtraMenuItems alone, and calling an unset std::function throws.
    if (m_extras && m_extras.setExtrasItems)
        m_extras.setExtrasItems({});
    handOut(parseItems(root));
    // Sent last, so the groups have been handed out when listeners continue the loading.
    QueueLoadingEvent next(QueueLoadingEvent::CONTINUE_LOAD);
    dispatchEvent(next);
}

// Chooses the consumer by the id of the top-level group; a group with another id is ignored.
void PlanInteractifManagerBase::handOut(const MenuItemList& groups)
{
    const QString method = QStringLiteral("onOrvikFunctionalities");
    const auto toExtras = [this, &method](const MenuItemList& items) {
        if (m_extras)
            m_extras.addExtraMenuItems(items);
        else
            DebugLogger::error(QStringLiteral("Impossible de trouver l'extrasManager"), this, method);
    };
    for (const MenuItemPtr& group : groups) {
        const QString& id = group->id();
        if (!group->hasChildren()) {
            // An empty services group still clears the names to load, while other empty groups
            // leave their consumer uncalled.
            if (id == SERVICES_SEARCH_ID && m_mapManager)
                m_mapManager->setServiceNamesToLoad({});
            continue;
        }
        const MenuItemList& children = group->children();
        if (id == PROX_SEARCH_ID) {
            if (m_proxSearchManager) {
                DebugLogger::info(QStringLiteral("Ajout de %1 item de Prox").arg(children.size()), this, method);
                m_proxSearchManager->setProxMenuItems(children);
            }
        } else if (id == TEXT_SEARCH_ID) {
            if (m_textSearchManager) {
                DebugLogger::info(QStringLiteral("Ajout de %1 recherches Text").arg(children.size()), this, method);
                m_textSearchManager->setTextSearches(children);
            }
        } else if (id == EXTRAS_SEARCH_ID) {
            toExtras(children);
        } else if (id == SERVICES_SEARCH_ID) {
            m_servicesGroup = group;
            // The names include nested entries as well as the direct children, with the labels of
            // sub-groups among them.
            if (m_mapManager)
                m_mapManager->setServiceNamesToLoad(labelsDepthFirst(children));
            toExtras(children);
        } else if (id == PLUGINS_SEARCH_ID) {
            handPlugins(group);
        }
    }
}

// Merges the plugin labels into the host's list instead of replacing it. With [A] already there
// and plugins B, A, B, names becomes [B, A] and the host receives [A, B].
void PlanInteractifManagerBase::handPlugins(const MenuItemPtr& group)
{
    const QString method = QStringLiteral("onOrvikFunctionalities");
    if (!m_plugins) {
        DebugLogger::warn(QStringLiteral("Impossible de déterminer le PluginManager"), this, method);
        return;
    }
    QStringList names;
    for (const MenuItemPtr& plugin : group->children()) {
        if (!names.contains(plugin->label()))
            names << plugin->label();
    }
    DebugLogger::info(QStringLiteral("Extensions à charger: ") + names.join(QLatin1Char(',')), this, method);
    QStringList preload = m_plugins.mustPreloadPluginNames().value_or(QStringList());
    // Names accumulate over the logins of a run; each is kept once.
    for (const QString& name : names) {
        if (!preload.contains(name))
            preload << name;
    }
    m_plugins.setMustPreloadPluginNames(preload);
}

// Returns null for an entry to leave out; parseItems() then skips its whole subtree. The context
// is the id of the nearest ancestor that has one, or the starting context, and it decides which
// class is built.
MenuItemPtr PlanInteractifManagerBase::buildEntry(const pugi::xml_node& item, const QString& context,
                                                 QString* childContext)
{
    if (isHidden(item))
        return nullptr;
    const int type = MenuItem::typeCode(item);
    const QString id = QString::fromUtf8(item.attribute("id").value());
    *childContext = id.isEmpty() ? context : id;
    const QString name = QString::fromUtf8(item.attribute("name").value());
    if (m_excludeGoogleMaps && name == GOOGLE_MAPS_LABEL)
        return nullptr;

    MenuItemPtr entry;
    bool valid = true;
    // Other types in the text group fall through to a plain MenuItem and need no filter.
    if (type == OrvikFunctionType::SEARCH && context == TEXT_SEARCH_ID) {
        auto search = std::make_shared<TextSearch>(item);
        valid = !search->filterName().isEmpty();
        entry = search;
    } else if (context == PROX_SEARCH_ID) {
        // Registered even when the entry itself turns out invalid.
        if (QString::fromUtf8(item.attribute("startup").value()) == QLatin1String("true") && m_proxSearchManager)
            m_proxSearchManager->addStartupProxSearchName(name);
        auto search = std::make_shared<ProxSearch>(item);
        // Entries of another type in this group are marked so that they are not sent as searches.
        if (type != OrvikFunctionType::SEARCH)
            search->setDontRequestMe(true);
        // An icon is required here, for group entries too.
        valid = !search->iconPath().isEmpty();
        entry = search;
    } else {
        entry = std::make_shared<MenuItem>(item);
    }
    if (!valid) {
        DebugLogger::warn(QStringLiteral("Element ") + entry->label() + QStringLiteral(" non valide"), this,
                          QStringLiteral("parseItems"));
        return nullptr;
    }
    return entry;
}

// Each level holds the next sibling to read, the entry that owns the level and the entries
// finished so far. For A containing A1, followed by B: A opens a level, A1 is added to it, the
// level closes and A joins the root list, then B does.
MenuItemList PlanInteractifManagerBase::parseItems(const pugi::xml_node& node, const QString& context)
{
    // Walked with a stack of levels rather than by recursion: the answer may nest deeply.
    struct Level {
        pugi::xml_node next;
        QString context;
        MenuItemPtr owner;
        MenuItemList items;
    };
    std::vector<Level> levels;
    levels.push_back({node.child("ITEM"), context, nullptr, {}});
    MenuItemList result;
    while (!levels.empty()) {
        if (!levels.back().next) {
            Level done = std::move(levels.back());
            levels.pop_back();
            // Only the starting level has no owner, so its items are the result.
            if (!done.owner) {
                result = std::move(done.items);
                continue;
            }
            // The owner joins its parent's list only now, with its children set; it is kept even
            // if they were all left out.
            done.owner->setChildren(done.items);
            levels.back().items.append(done.owner);
            continue;
        }
        const pugi::xml_node item = levels.back().next;
        // Advanced before the entry is built, so that skipping it cannot stall the loop, and
        // before push_back(), which may move the levels in memory.
        levels.back().next = item.next_sibling("ITEM");
        QString childContext;
        const MenuItemPtr entry = buildEntry(item, levels.back().context, &childContext);
        if (!entry)
            continue;
        if (const pugi::xml_node first = item.child("ITEM"))
            levels.push_back({first, childContext, entry, {}});
        else
            levels.back().items.append(entry);
    }
    return result;
}

void PlanInteractifManagerBase::onMapBuilt(Event&)
{
    // Removed first, so the handling happens once even when the method returns early below.
    if (m_mapManager)
        m_mapManager->removeEventListener(IMapManager::MAP_BUILT, this, &PlanInteractifManagerBase::onMapBuilt);
    if (!m_layerSwitchManager) {
        DebugLogger::error(QStringLiteral("Impossible de déterminer le LayerSwitchManager"), this,
                           QStringLiteral("onMapBuilt"));
        return;
    }
    if (!m_servicesGroup)
        return;
    // Works on a local list; the result is written back to the group and given to the switcher, so
    // both hold the same entries.
    MenuItemList items = m_servicesGroup->children();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->itemType() != OrvikFunctionType::GMAPS_TMS)
            continue;
        // Without a Google layer in the map the placeholder goes, rather than
        // leaving a null entry in the switcher's list.
        if (MenuItemPtr google = m_layerSwitchManager->getGoogleMapsMenuItem())
            items[i] = google;
        else
            items.removeAt(i);
        // Only the first placeholder is handled, and leaving at once means the index is not used
        // after a removal.
        break;
    }
    m_servicesGroup->setChildren(items);
    m_layerSwitchManager->setMenuItems(items);
}
