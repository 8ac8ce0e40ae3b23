#pragma once

#include "infosheet/layout/IUIFicheInfoLayout.h"

#include <pugixml.hpp>

// Makes the layout of a sheet: the presentation layout for a presentation,
// the plain layout without one; the layout has read the presentation.
class UIFicheInfoLayoutFactory {
public:
    UIFicheInfoLayoutFactory() = delete;

    static UIFicheInfoLayoutPtr create(const pugi::xml_node& presentation, bool isEdition);
};
