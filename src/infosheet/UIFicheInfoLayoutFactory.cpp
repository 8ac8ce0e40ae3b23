#include "infosheet/UIFicheInfoLayoutFactory.h"

UIFicheInfoLayoutPtr UIFicheInfoLayoutFactory::create(const pugi::xml_node& presentation, bool isEdition)
{
    Q_UNUSED(presentation);
    Q_UNUSED(isEdition);
    return nullptr;
}
