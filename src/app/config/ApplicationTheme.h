#pragma once

#include "app/config/ActionBarConfig.h"
#include "app/config/ApplicationThemeBase.h"
#include "app/config/ButtonsConfig.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/config/ExtrasConfig.h"
#include "app/config/InfoSheetConfig.h"
#include "app/config/MaxExtentConfig.h"
#include "app/config/SearchPanelConfig.h"

#include <QPointer>

#include <functional>
#include <optional>

class LongPressTool;

// The client's theme: the base sections plus the screens' options and the
// capabilities, whose effects reach the tools, the stores and the later
// subsystems at once when a file carries them.
class ApplicationTheme : public ApplicationThemeBase {
    Q_OBJECT
public:
    // Hold delay of the map tools once an active layer turns holds into taps.
    static constexpr int ACTIVE_LAYER_HOLD_DELAY = 10;

    explicit ApplicationTheme(QObject* parent = nullptr);
    ~ApplicationTheme() override;

    // The application's long-press information tool, whose delay an active
    // layer shortens; not owned.
    void setLongPressInfoTool(LongPressTool* tool);
    // Gives the view navigator's action bar its colour.
    void setActionBarColorHandler(std::function<void(uint color)> handler) { m_actionBarColorHandler = std::move(handler); }

    void applyTheme() override;

    const MaxExtentConfig* maxExtentConfig() const { return ptr(m_maxExtentConfig); }
    const SearchPanelConfig* searchPanelConfig() const { return ptr(m_searchPanelConfig); }
    const ExtrasConfig* extrasConfig() const { return ptr(m_extrasConfig); }
    const ButtonsConfig* buttonsConfig() const { return ptr(m_buttonsConfig); }
    const ActionBarConfig* actionBarConfig() const { return ptr(m_actionBarConfig); }
    const InfoSheetConfig* infoSheetConfig() const { return ptr(m_infoSheetConfig); }
    // Null when no theme of the run had a CAPABILITIES section.
    const CapabilitiesConfig* capabilitiesConfig() const { return ptr(m_capabilitiesConfig); }

protected:
    void xmlLoaded(const XmlAnswer& document) override;

private:
    void applyCapabilities(const pugi::xml_node& section);

    QPointer<LongPressTool> m_longPressInfoTool;
    std::function<void(uint)> m_actionBarColorHandler;
    std::optional<MaxExtentConfig> m_maxExtentConfig;
    std::optional<SearchPanelConfig> m_searchPanelConfig;
    std::optional<ExtrasConfig> m_extrasConfig;
    std::optional<ButtonsConfig> m_buttonsConfig;
    std::optional<ActionBarConfig> m_actionBarConfig;
    std::optional<InfoSheetConfig> m_infoSheetConfig;
    std::optional<CapabilitiesConfig> m_capabilitiesConfig;
};
