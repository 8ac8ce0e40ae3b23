/*
 * Loads the theme document, turns its sections into models and publishes the resulting look
 * through static members and events. initialize() builds the address from the two URLs, which must
 * be set before it, and the load ends in xmlLoaded() or fail(). Since xmlLoaded() is virtual, a
 * subclass override runs first and then calls this one. applyTheme() and applyCustomBackground()
 * are separate calls for afterwards; without a theme read they skip whatever depends on it.
 */
#include "app/config/ApplicationThemeBase.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/util/XMLUtils.h"

namespace {

// A missing section still yields a model, with populateModel() given pugixml's null node; that is
// why the accessors are not null once a theme has been read.
template <class T>
T readSection(const pugi::xml_node& root, const char* name)
{
    T model;
    XMLUtils::populateModel(model, root.child(name));
    return model;
}

} // namespace

ApplicationThemeBase::ApplicationThemeBase(QObject* parent) : ManagerBase(parent) {}

ApplicationThemeBase::~ApplicationThemeBase() = default;

void ApplicationThemeBase::initialize()
{
    m_file.load(
        ApplicationXmlFile::address(m_absoluteUrl, m_relativeThemeUrl),
        [this](const XmlAnswer& document) { xmlLoaded(document); },
        [this](ApplicationXmlFile::Failure failure, const QString&) { fail(failure); });
}

void ApplicationThemeBase::fail(ApplicationXmlFile::Failure failure)
{
    // Without a theme the start-up cannot go on: say so and give the screen back.
    const bool unreadable = failure == ApplicationXmlFile::Failure::Unreadable;
    DebugLogger::error((unreadable ? QStringLiteral("Thème illisible : ") : QStringLiteral("Thème introuvable : "))
                           + ApplicationXmlFile::address(m_absoluteUrl, m_relativeThemeUrl),
                       this, QStringLiteral("xmlLoaded"));
    // An unreadable file did arrive, so its message has no hint. For an unreachable one the hint
    // depends on the connection: check the URL when online, connect when offline.
    VyAlert::error(unreadable ? UNREADABLE_MESSAGE
                              : UNREACHABLE_MESSAGE + (RequestManager::IS_ONLINE ? CHECK_URL_HINT : GO_ONLINE_HINT));
    // Precedes the event, so THEME_FAILED listeners run after the release.
    RequestManager::getInstance()->releaseApplication();
    Event event(THEME_FAILED);
    dispatchEvent(event);
}

void ApplicationThemeBase::xmlLoaded(const XmlAnswer& document)
{
    const pugi::xml_node root = document.root();
    m_document = document;
    m_anonymousAccount = readSection<AnonymousAccountConfig>(root, "ANONYMOUS");
    m_interfaceStyle = readSection<ApplicationInterfaceStyle>(root, "INTERFACE");
    m_mapStyles = readSection<MapStyles>(root, "MAPSTYLES");
    // Receives the root rather than one section, so StartStyle picks its own nodes from the
    // document.
    m_startStyle.emplace(root);
    m_language = readSection<LanguageConfig>(root, "LANGUAGE");
    m_miniMapStyle = readSection<MiniMapStyle>(root, "MINIMAP");
    m_passwordModification = readSection<PasswordModification>(root, "PASSWORDMODIFICATION");
    m_copyright = XMLUtils::textContent(root.child("COPYRIGHT"));
    m_customHelpConfig = readSection<CustomHelpConfig>(root, "CUSTOMHELP");
    // A pugi::xml_node is only a handle into its document's memory, so the matching XmlAnswer is
    // stored with it. m_document cannot serve: it moves on with each load, while an earlier tool
    // bar stays when the new file has none with an item.
    if (const pugi::xml_node toolBar = root.child("INITIALTOOLBAR"); toolBar.child("item")) {
        m_initialToolBar = toolBar;
        m_initialToolBarDocument = document;
    }
    m_confidentiality = readSection<Confidentiality>(root, "CONFIDENTIALITY");

    // Sent after the sections are stored, so listeners can use the accessors at once.
    Event event(THEME_LOADED);
    dispatchEvent(event);
}

void ApplicationThemeBase::applyTheme()
{
    // Built here and not on loading, so toolTipConfiguration() stays null until a theme is
    // applied.
    if (m_mapStyles) {
        const MapStyles& s = *m_mapStyles;
        m_toolTipConfiguration.emplace(s.toolTipRounded, s.toolTipFontSize, s.toolTipBackgroundColor,
                                       s.toolTipFontColor, s.toolTipPolygonColor, s.toolTipPolygonAlpha,
                                       s.toolTipPolygonBorderColor, s.toolTipPolygonBorderAlpha,
                                       s.toolTipPolygonBorderThickness);
    }

    if (m_startStyle) {
        const ApplicationStyle& style = m_startStyle->applicationStyle();
        applicationThemeColor = style.themeColor;
        applicationRollOverColor = style.rollOverColor;
        applicationSelectionColor = style.selectionColor;
        applicationTextRollOverColor = style.textRollOverColor;
        // The four colours above are overwritten even by 0; here -1 keeps the previous colour.
        if (style.textColor != -1)
            applicationTextColor = style.textColor;
    }

    // This client gives no banner holder.
    DebugLogger::info(NO_BANNER_LOG, this, QStringLiteral("applyTheme"));

    // Splitting an empty text would give a list with one empty name, hence the test. The result
    // replaces the list, so applying twice adds no duplicates.
    if (m_interfaceStyle && !m_interfaceStyle->joinDataValidateContinue.isEmpty())
        m_interfaceStyle->joinDataValidateContinueInfoNames =
            m_interfaceStyle->joinDataValidateContinue.split(JOIN_SEPARATOR);

    Event event(THEME_APPLIED);
    dispatchEvent(event);
}

void ApplicationThemeBase::applyCustomBackground()
{
    if (!m_startStyle)
        return;
    const ApplicationStyle& style = m_startStyle->applicationStyle();
    // Replaces the list instead of appending, so it holds exactly two colours however often this
    // is called.
    applicationBackgroundGradient = {style.backgroundGradientColor1, style.backgroundGradientColor2};
}
