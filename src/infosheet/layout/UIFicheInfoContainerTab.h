#pragma once

#include "infosheet/layout/UIFicheInfoContainerBase.h"

// A tab of a presentation; in the tree it is a plain container.
class UIFicheInfoContainerTab : public UIFicheInfoContainerBase {
};
