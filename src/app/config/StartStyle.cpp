/*
 * Fills each style part from the direct child of the root that bears its section name. pugixml
 * returns an empty node for a missing child, so the lookups need no test beforehand.
 */
#include "app/config/StartStyle.h"

#include "protocol/util/XMLUtils.h"

StartStyle::StartStyle(const pugi::xml_node& root)
{
    XMLUtils::populateModel(m_banner, root.child("BANNER"));
    XMLUtils::populateModel(m_applicationStyle, root.child("APPLICATION"));
    XMLUtils::populateModel(m_loginProgressBar, root.child("LOGINPROGRESSBAR"));
    XMLUtils::populateModel(m_splashScreenStyle, root.child("SPLASH"));
    XMLUtils::populateModel(m_menuBarStyle, root.child("MENUBAR"));
    XMLUtils::populateModel(m_selectedTabsStyle, root.child("SELECTEDTABS"));
    XMLUtils::populateModel(m_statusBarStyle, root.child("STATUSBAR"));
    XMLUtils::populateModel(m_messageEffectStyle, root.child("MSGEFFECT"));
}
