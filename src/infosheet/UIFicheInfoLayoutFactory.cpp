/*
 * Picks the layout class by whether a presentation node exists, then has it read that node.
 */
#include "infosheet/UIFicheInfoLayoutFactory.h"

#include "infosheet/UIFicheInfoLayoutBasic.h"
#include "infosheet/UIFicheInfoLayoutExtended.h"

UIFicheInfoLayoutPtr UIFicheInfoLayoutFactory::create(const pugi::xml_node& presentation, bool isEdition)
{
    UIFicheInfoLayoutPtr layout;
    if (presentation)
        layout = std::make_shared<UIFicheInfoLayoutExtended>();
    else
        layout = std::make_shared<UIFicheInfoLayoutBasic>();
    // The layout is its own root container; the plain one inherits an empty buildLayout.
    layout->buildLayout(presentation, layout.get(), isEdition);
    return layout;
}
