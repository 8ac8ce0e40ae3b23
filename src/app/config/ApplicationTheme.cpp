/*
 * Reads the client's own theme sections into optional models and pushes the capabilities into
 * static settings of the tools, the stores and CapabilitiesConfig. The work has two steps:
 * xmlLoaded() fills the models and applies the capabilities, then a separate applyTheme() hands
 * out the darkness factor and the action bar colour. Both steps finish their own part before
 * calling the base class, which dispatches the event. The static targets are shared by the whole
 * process and outlast this object.
 */
#include "app/config/ApplicationTheme.h"

#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/tools/LongPressTool.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "protocol/util/ColorUtils.h"
#include "protocol/ui/ScreenDensity.h"
#include "protocol/util/XMLUtils.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/StorageEnvironment.h"

namespace {

// Replaces the object only when the document has the section.
template <class T>
void readOptional(std::optional<T>& slot, const pugi::xml_node& root, const char* name)
{
    // A missing section leaves the slot as an earlier load filled it, or empty if none did.
    if (const pugi::xml_node section = root.child(name)) {
        // Starts from a newly built model, so no value of an earlier document is carried over into
        // this one.
        slot.emplace();
        XMLUtils::populateModel(*slot, section);
    }
}

} // namespace

ApplicationTheme::ApplicationTheme(QObject* parent) : ApplicationThemeBase(parent) {}

ApplicationTheme::~ApplicationTheme() = default;

void ApplicationTheme::setLongPressInfoTool(LongPressTool* tool)
{
    // Has to be set before the theme is loaded, because the delay is changed only while the
    // capabilities are read. The QPointer becomes null if the tool is destroyed first, and the
    // change is then skipped.
    m_longPressInfoTool = tool;
}

void ApplicationTheme::xmlLoaded(const XmlAnswer& document)
{
    const pugi::xml_node root = document.root();
    // Created even when the document has no MAXEXTENT, unlike the sections below, so
    // maxExtentConfig() is not null after a load.
    m_maxExtentConfig.emplace();
    XMLUtils::populateModel(*m_maxExtentConfig, root.child("MAXEXTENT"));
    readOptional(m_searchPanelConfig, root, "SEARCH");
    readOptional(m_extrasConfig, root, "EXTRAS");
    readOptional(m_buttonsConfig, root, "BUTTONS");
    readOptional(m_actionBarConfig, root, "ACTIONBAR");
    readOptional(m_infoSheetConfig, root, "INFOSHEET");

    const pugi::xml_node capabilities = root.child("CAPABILITIES");
    // Without this section the statics keep their values, except for the anonymous editing right
    // below, which becomes false. The && there also avoids reading an optional that was never
    // filled.
    if (capabilities)
        applyCapabilities(capabilities);
    // The right to edit without logging in belongs to this application alone.
    CapabilitiesConfig::canEditAsAnonymousStatic = capabilities && m_capabilitiesConfig->canEditAsAnonymous;

    // Comes last because the base call dispatches THEME_LOADED, and its listeners must find the
    // sections and capabilities above in place.
    ApplicationThemeBase::xmlLoaded(document);
}

void ApplicationTheme::applyCapabilities(const pugi::xml_node& section)
{
    CapabilitiesConfig& c = m_capabilitiesConfig.emplace();
    XMLUtils::populateModel(c, section);

    if (!c.activeLayer.isEmpty()) {
        // Holds become taps on that layer: the tools make no hold query below 100 ms.
        CapabilitiesConfig::clickActiveLayer = c.activeLayer;
        // These two tool classes take the delay as a static, which reaches them without an
        // instance; the long-press tool needs its setter.
        AllInOneTool::INFO_TAP_DELAY = ACTIVE_LAYER_HOLD_DELAY;
        PanAndPinchMappingTool::INFO_TAP_DELAY = ACTIVE_LAYER_HOLD_DELAY;
        if (m_longPressInfoTool)
            m_longPressInfoTool->setPressDelay(ACTIVE_LAYER_HOLD_DELAY);
    }

    // The 160 icon decides whether the set is used at all: while it is empty, geolocationIcon
    // keeps its value even if the other two are given.
    if (!c.geolocationIcon160.isEmpty()) {
        switch (ScreenDensity::current()) {
        case ScreenDensity::DPI_320: CapabilitiesConfig::geolocationIcon = c.geolocationIcon320; break;
        case ScreenDensity::DPI_240: CapabilitiesConfig::geolocationIcon = c.geolocationIcon240; break;
        default: CapabilitiesConfig::geolocationIcon = c.geolocationIcon160; break;
        }
    }

    // Copied without a test, so the defaults of options the section leaves out overwrite the
    // statics too.
    CapabilitiesConfig::geolocationMinScaleStatic = c.geolocationMinScale;
    CapabilitiesConfig::geolocationMessageStatic = c.geolocationMessage;
    CapabilitiesConfig::geolocationShowRadiusStatic = c.geolocationShowRadius;
    CapabilitiesConfig::geolocationMessageTimeStatic = c.geolocationMessageTime;
    CapabilitiesConfig::geolocationColorStatic = c.geolocationColor;
    CapabilitiesConfig::geolocationOpacityStatic = c.geolocationOpacity;
    CapabilitiesConfig::offlinePOISearchNamesStatic = c.offlinePOISearchNames;
    CapabilitiesConfig::showZoomButtonsStatic = c.showZoomButtons;
    CapabilitiesConfig::showMeasureButtonStatic = c.showMeasureButton;
    StorageEnvironment::setUseGeometryExtent(c.useGeometryExtent);
    StorageEnvironment::setMaxOfflineGeometries(c.maxOfflineGeometries);
    CapabilitiesConfig::editionPOIColorStatic = c.editionPOIColor;
    CapabilitiesConfig::measureUnitStatic = c.measureUnit;
    CapabilitiesConfig::initialLegendStatic = c.initialLegend;

    // Works in one direction: true switches automatic storing off, while false leaves the current
    // setting alone.
    if (c.disableAutoStorage)
        CapabilitiesConfig::autoStorageEnabled = false;

    // NO_GPS_PORT leaves both the stored port and the relay untouched. Otherwise the port is
    // stored first, so that code run by the factory already sees it.
    if (c.gpsSensorSocketPort != CapabilitiesConfig::NO_GPS_PORT) {
        CapabilitiesConfig::gpsSensorSocketPortStatic = c.gpsSensorSocketPort;
        if (CapabilitiesConfig::gpsRelayFactory)
            CapabilitiesConfig::gpsRelayFactory(c.gpsSensorSocketPort);
    }

    CapabilitiesConfig::hideParameterWhenOfflineStatic = c.hideParameterWhenOffline;
    CapabilitiesConfig::showSearchZoomButtonsStatic = c.showSearchZoomButtons;
    CapabilitiesConfig::poiListsStatic = c.poiLists;
    CapabilitiesConfig::poiDistinctsStatic = c.poiDistincts;
    // Passes the function itself without calling it; the POI statics are already assigned when the
    // store receives it.
    POIPersistor::setDistinctGroupResolver(&CapabilitiesConfig::getAllPOIDistinctFromPrimary);
    CapabilitiesConfig::userPositionXFieldStatic = c.userPositionXField;
    CapabilitiesConfig::userPositionYFieldStatic = c.userPositionYField;
    CapabilitiesConfig::userPositionHourFieldStatic = c.userPositionHourField;
}

void ApplicationTheme::applyTheme()
{
    // Null until a theme has been read, in which case the factor stays as it is.
    if (const StartStyle* style = startStyle())
        ColorUtils::DARKNESS_FACTOR = style->applicationStyle().darknessFactor;
    // The colour is passed on only if the section was read, its value is not 0 and a handler is
    // set; 0x0000FF gets through, 0 does not.
    if (m_actionBarConfig && m_actionBarConfig->color != 0 && m_actionBarColorHandler)
        m_actionBarColorHandler(m_actionBarConfig->color);
    // The base call dispatches THEME_APPLIED, so it follows the settings above for listeners to
    // run with them.
    ApplicationThemeBase::applyTheme();
}
