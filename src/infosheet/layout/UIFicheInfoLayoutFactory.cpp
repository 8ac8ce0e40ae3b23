/*
 * Picks the layout class by whether the presentation node is null, then has the new layout read
 * that node with itself as the root container.
 */
#include "infosheet/layout/UIFicheInfoLayoutFactory.h"

#include "infosheet/layout/UIFicheInfoLayoutBasic.h"
#include "infosheet/layout/UIFicheInfoLayoutExtended.h"

UIFicheInfoLayoutPtr UIFicheInfoLayoutFactory::create(const pugi::xml_node& presentation, bool isEdition)
{
    UIFicheInfoLayoutPtr layout;
    if (presentation)
        layout = std::make_shared<UIFicheInfoLayoutExtended>();
    else
        layout = std::make_shared<UIFicheInfoLayoutBasic>();
    // Harmless for the plain layout, whose inherited buildLayout does nothing.
    layout->buildLayout(presentation, layout.get(), isEdition);
    return layout;
}
