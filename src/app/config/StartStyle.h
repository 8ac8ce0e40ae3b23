/*
 * Gathers eight start-up style parts in one object that its constructor fills and its getters only
 * read. The parts are held by value and there are no setters, so showing another theme's look
 * takes a new StartStyle built from that theme's document.
 */
#pragma once

#include "app/config/ApplicationStyle.h"
#include "app/config/Banner.h"
#include "app/config/LoginProgressBarStyle.h"
#include "app/config/MenuBarStyle.h"
#include "app/config/MessageEffectStyle.h"
#include "app/config/SelectedTabsStyle.h"
#include "app/config/SplashScreenStyle.h"
#include "app/config/StatusBarStyle.h"

#include <pugixml.hpp>

// The start-up look of the theme, each part read from its own section of the
// document; a missing section leaves its part at the defaults.
class StartStyle {
public:
    // Expects the element whose direct children are the sections, such as BANNER or SPLASH;
    // sections nested deeper are not found.
    explicit StartStyle(const pugi::xml_node& root);

    // This reference, like those of the getters below, points into the object and must not outlive
    // it; copy the part to keep it longer.
    const Banner& banner() const { return m_banner; }
    const ApplicationStyle& applicationStyle() const { return m_applicationStyle; }
    const LoginProgressBarStyle& loginProgressBar() const { return m_loginProgressBar; }
    const SplashScreenStyle& splashScreenStyle() const { return m_splashScreenStyle; }
    const MenuBarStyle& menuBarStyle() const { return m_menuBarStyle; }
    const SelectedTabsStyle& selectedTabsStyle() const { return m_selectedTabsStyle; }
    const StatusBarStyle& statusBarStyle() const { return m_statusBarStyle; }
    const MessageEffectStyle& messageEffectStyle() const { return m_messageEffectStyle; }

private:
    Banner m_banner;
    ApplicationStyle m_applicationStyle;
    LoginProgressBarStyle m_loginProgressBar;
    SplashScreenStyle m_splashScreenStyle;
    MenuBarStyle m_menuBarStyle;
    SelectedTabsStyle m_selectedTabsStyle;
    StatusBarStyle m_statusBarStyle;
    MessageEffectStyle m_messageEffectStyle;
};
