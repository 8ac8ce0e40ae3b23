/*
 * Replaces the presentation of chosen information sheets with stylesheets named by the server. The
 * default action asks the server for the parameters, fills one list for displayed sheets and one
 * for PDF exports, and then listens to the sheet manager. When a sheet is opened or exported, its
 * name is looked up in the matching list. On a match the plugin stops the event and sends its own
 * request; otherwise the event goes on to the other listeners.
 */
#include "plugins/PresentedInfoPlugin.h"

#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/UIFicheInfoJoinParameters.h"
#include "infosheet/sheet/UIFicheInfoLinkOpener.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/plugins/IPluginManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"

#include <QWidget>

namespace {

// A missing node or attribute gives an empty string, as pugixml returns null handles that can
// still be read; parseHTMLFile relies on this.
QString attributeText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

CustomInfo readEntry(const pugi::xml_node& node)
{
    CustomInfo entry;
    entry.searchName = attributeText(node, "searchName");
    entry.name = attributeText(node, "infoName");
    entry.xsl = attributeText(node, "xsl");
    // Only the exact text "true" counts; "1", "True" or a missing attribute give false.
    entry.isSearch = attributeText(node, "isSearch") == QLatin1String("true");
    entry.tooltip = attributeText(node, "tooltipFop");
    entry.multimedia = attributeText(node, "multimedia") == QLatin1String("true");
    entry.pdfMapSize = attributeText(node, "pdfMapSize");
    return entry;
}

} // namespace

PresentedInfoPlugin::PresentedInfoPlugin(QObject* parent) : AbstractPlugin(parent)
{
    setName(PLUGIN_NAME);
}

PresentedInfoPlugin::~PresentedInfoPlugin()
{
    if (m_listenedManager) {
        m_listenedManager->removeEventListener(FicheInfoEvent::GET_DATA, this,
                                               &PresentedInfoPlugin::onOpenFicheInfoElement);
        m_listenedManager->removeEventListener(FicheInfoEvent::GET_PDF, this,
                                               &PresentedInfoPlugin::ficheInfoGetPdfHandler);
    }
}

PluginKind PresentedInfoPlugin::kind()
{
    PluginKind made;
    made.create = [] { return std::make_unique<PresentedInfoPlugin>(); };
    made.kept = true;
    // Resuming asks the server again; m_initialised keeps that second answer from filling the
    // lists twice.
    made.resume = [](IPlugin& plugin) {
        if (auto* presented = qobject_cast<PresentedInfoPlugin*>(&plugin))
            presented->defaultActionHandler();
    };
    return made;
}

void PresentedInfoPlugin::addPluginEventListeners()
{
    addEventListener(DEFAULT_ACTION, this, [this](Event& event) { defaultActionHandler(&event); });
}

void PresentedInfoPlugin::defaultActionHandler(Event*)
{
    // Each way out reports the module as initialized, even without parameters, so that start-up is
    // not left waiting. m_initialised stays false here, so a later run while online can still load
    // the lists.
    if (!RequestManager::IS_ONLINE) {
        moduleInitialized();
        return;
    }
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder) {
        moduleInitialized();
        return;
    }
    const QString body = builder->createPluginCommand(
        EXTENSION_ACTION, {{QStringLiteral("actionPlugin"), QStringLiteral("getParameters")}});
    const QPointer<PresentedInfoPlugin> self(this);
    RequestManager::getInstance()->sendRequest(body, [self](const XmlAnswer& answer) {
        if (self)
            self->getPresentedInfoParameterHandler(answer);
    });
}

void PresentedInfoPlugin::getPresentedInfoParameterHandler(const XmlAnswer& answer)
{
    const QString method = QStringLiteral("getPresentedInfoParameterHandler");
    const pugi::xml_node root = answer.root();
    // A WARNING root means the right is missing: it is only logged. A missing status, or a code
    // other than "0", is also shown to the user. Neither sets m_initialised, so the next run tries
    // again.
    if (answer.localName() == QLatin1String("WARNING")) {
        DebugLogger::warn(NO_RIGHT_LOG, this, method);
        moduleInitialized();
        return;
    }
    const pugi::xml_node status = root.child("status");
    if (!status || attributeText(status, "code") != QLatin1String("0")) {
        VyAlert::error(PARAMETERS_ERROR);
        DebugLogger::error(PARAMETERS_ERROR, this, method);
        moduleInitialized();
        return;
    }
    if (!m_initialised) {
        // Without this element both lists stay empty, and the two event handlers then let their
        // events pass.
        const pugi::xml_node searches = root.child("searches_return");
        if (!searches) {
            DebugLogger::warn(NO_SEARCHES_RETURN_LOG, this, method);
        } else {
            for (pugi::xml_node child = searches.first_child(); child; child = child.next_sibling()) {
                const QString kind = QString::fromUtf8(child.name());
                if (kind == QLatin1String("search"))
                    m_customInfos.append(readEntry(child));
                else if (kind == QLatin1String("searchPDFFS"))
                    m_pdfInfos.append(readEntry(child));
            }
        }
        registerSheetListeners();
        m_initialised = true;
    }
    moduleInitialized();
}

IFicheInfoManager* PresentedInfoPlugin::sheetManager() const
{
    IPluginManager* host = getManager();
    return host ? host->ficheInfoManager() : nullptr;
}

void PresentedInfoPlugin::registerSheetListeners()
{
    IFicheInfoManager* manager = sheetManager();
    if (!manager) {
        DebugLogger::warn(QStringLiteral("Aucun gestionnaire de fiches d'information"), this, "registerSheetListeners");
        return;
    }
    // Stopping an event holds back only the listeners that have not run yet, so the priority
    // decides whether this plugin can take a sheet over.
    manager->addEventListener(FicheInfoEvent::GET_DATA, this, &PresentedInfoPlugin::onOpenFicheInfoElement,
                              LISTENER_PRIORITY);
    manager->addEventListener(FicheInfoEvent::GET_PDF, this, &PresentedInfoPlugin::ficheInfoGetPdfHandler,
                              LISTENER_PRIORITY);
    m_listenedManager = manager;
}

// The first entry whose search name or sheet name equals the given name wins, so the server's
// order counts. If that entry has an empty name, isInfoCustom and isInfoCustomPDFFS answer false,
// even when a later entry would also match.
std::optional<CustomInfo> PresentedInfoPlugin::firstMatch(const QList<CustomInfo>& entries, const QString& sheetName)
{
    for (const CustomInfo& entry : entries) {
        if (entry.searchName == sheetName || entry.name == sheetName)
            return entry;
    }
    return std::nullopt;
}

bool PresentedInfoPlugin::isInfoCustom(const QString& sheetName) const
{
    const std::optional<CustomInfo> entry = firstMatch(m_customInfos, sheetName);
    return entry && !entry->name.isEmpty();
}

QString PresentedInfoPlugin::getXSLBySearchName(const QString& sheetName) const
{
    const std::optional<CustomInfo> entry = firstMatch(m_customInfos, sheetName);
    return entry ? entry->xsl : QString();
}

bool PresentedInfoPlugin::isInfoCustomPDFFS(const QString& sheetName) const
{
    const std::optional<CustomInfo> entry = firstMatch(m_pdfInfos, sheetName);
    return entry && !entry->name.isEmpty();
}

std::optional<CustomInfo> PresentedInfoPlugin::getPDFFSBySearchName(const QString& sheetName) const
{
    return firstMatch(m_pdfInfos, sheetName);
}

void PresentedInfoPlugin::onOpenFicheInfoElement(FicheInfoEvent& event)
{
    if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE || !RequestManager::IS_ONLINE)
        return;
    const SearchResultModelPtr& srm = event.srm();
    if (!srm)
        return;
    const QString sheetName = srm->finalInfoSheetName();
    if (!isInfoCustom(sheetName))
        return;
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder)
        return;
    // All the checks that may decline come before this line. Once the event is stopped, the other
    // listeners no longer serve it, so the request below must be sent.
    event.stopImmediatePropagation();

    const QString name = srm->isOnSearchName() ? srm->nameRech() : srm->infoName();
    const QString ident = srm->champGeo();
    const bool champs = builder->useChampsValues();
    const QString first = champs ? srm->name() : QStringLiteral("");
    const QString second = champs ? srm->value() : QStringLiteral("");
    const QString xsl = getXSLBySearchName(sheetName);

    // A sheet opened from another keeps its opener. Join parameters already
    // on the request carry that opener and the join of an empty form: kept.
    IFicheInfo* view = event.view();
    if (view && view->opener() && !event.joinParams()) {
        auto joinParams = std::make_shared<UIFicheInfoJoinParameters>();
        joinParams->setOpener(view->opener());
        event.setJoinParams(joinParams);
    }

    QString body;
    // With an identifier an existing sheet is requested. Without one the sheet is an empty form
    // for adding: join parameters, if there are any, fill its join and the custom stylesheet is
    // not used; otherwise the form is asked for by sheet name with that stylesheet.
    if (!ident.isEmpty()) {
        body = builder->createInformationAlphaCommand(name, ident, QStringLiteral("0@0"), event.isEdition(), first,
                                                      second, QString(), srm->isOnSearchName(), xsl);
    } else if (const UIFicheInfoJoinParametersPtr& joinParams = event.joinParams()) {
        event.setIsForAdding(true);
        body = builder->createInformationAlphaJoinEmptyCommand(joinParams->joinfield, joinParams->joininfosheet,
                                                               joinParams->joinvalue, IFormatterFactory::NULL_XSL);
    } else {
        event.setIsForAdding(true);
        body = builder->createInformationAlphaJoinEmptyCommand(QStringLiteral(""), srm->infoName(),
                                                               QStringLiteral(""), xsl);
    }

    // The answer comes after the dispatch is over, so the request keeps its own copy of the event.
    // The cast is unchecked: clone() must return a FicheInfoEvent.
    std::shared_ptr<FicheInfoEvent> served(static_cast<FicheInfoEvent*>(event.clone().release()));
    served->setIsForAdding(event.isForAdding());
    // The body may go before the answer comes: the manager then gets none.
    const QPointer<QWidget> viewWidget = view ? view->asWidget() : nullptr;
    // Tells a view that has since been destroyed, which must be cleared from the copy, from a
    // request that had none to begin with.
    const bool hadView = view != nullptr;
    const QPointer<IFicheInfoManager> manager(sheetManager());
    RequestManager::getInstance()->sendRequest(body, [manager, served, viewWidget, hadView](const XmlAnswer& answer) {
        if (!served) {
            DebugLogger::error(NO_EVENT_LOG, "PresentedInfoPlugin", "onOpenFicheInfoElement");
            return;
        }
        if (hadView && !viewWidget)
            served->setView(nullptr);
        if (manager)
            manager->getDataFromOrvikHandler(answer, served.get());
    });
}

// Turns a standard PDF export request into one with a custom stylesheet by replacing the first
// occurrence of each of two markers; a marker that is not found leaves the text as it is.
// "&USE_XSL=1" is added after the encoding so that its "&" still separates parameters.
QString PresentedInfoPlugin::exportBody(const QString& builtBody, const QString& xsl)
{
    QString body = builtBody;
    const qsizetype at = body.indexOf(DEFAULT_PDF_XSL);
    if (at >= 0)
        body.replace(at, DEFAULT_PDF_XSL.size(), RequestFormatter::encodeString(xsl) + QStringLiteral("&USE_XSL=1"));
    const qsizetype office = body.indexOf(OFFICE_PDF);
    if (office >= 0)
        body.replace(office, OFFICE_PDF.size(), OFFICE_PDFFS);
    return body;
}

void PresentedInfoPlugin::ficheInfoGetPdfHandler(FicheInfoEvent& event)
{
    const SearchResultModelPtr& srm = event.srm();
    if (!srm)
        return;
    const QString sheetName = srm->finalInfoSheetName();
    if (!isInfoCustomPDFFS(sheetName))
        return;
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder)
        return;
    event.stopImmediatePropagation();
    // Has a value here, because isInfoCustomPDFFS found a match for the same name in the same
    // list.
    const CustomInfo entry = *getPDFFSBySearchName(sheetName);
    const QString built = builder->createExportInfoPdfCommand(entry.name, srm->champGeo(), entry.pdfMapSize, 1, false,
                                                              QStringLiteral(""), QStringLiteral(""), QString());
    const QPointer<PresentedInfoPlugin> self(this);
    RequestManager::getInstance()->sendRequest(exportBody(built, entry.xsl), [self](const XmlAnswer& answer) {
        if (self)
            self->parseHTMLFile(answer);
    });
}

void PresentedInfoPlugin::parseHTMLFile(const XmlAnswer& answer)
{
    const pugi::xml_node body = answer.root().child("body");
    pugi::xml_node link = body.child("a");
    // A link directly under the body is preferred; failing that, the first "a" at any depth is
    // taken. If there is no body or link, href is empty and the export ends with a log entry.
    if (!link)
        link = body.find_node([](const pugi::xml_node& node) { return QLatin1String(node.name()) == QLatin1String("a"); });
    const QString href = attributeText(link, "href");
    if (href.isEmpty()) {
        DebugLogger::warn(QStringLiteral("Aucun lien dans la réponse de l'export PDF"), this, "parseHTMLFile");
        return;
    }
    UIFicheInfoLinkOpener::openInBrowser(href);
}
