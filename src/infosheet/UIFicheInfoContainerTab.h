#pragma once

#include "infosheet/UIFicheInfoContainerBase.h"

// A tab of a presentation; in the tree it is a plain container.
class UIFicheInfoContainerTab : public UIFicheInfoContainerBase {
};
