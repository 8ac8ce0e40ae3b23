#pragma once

#include "infosheet/layout/UIFicheInfoContainerBase.h"

// A fieldset of a presentation; in the tree it is a plain container.
class UIFicheInfoContainerFieldset : public UIFicheInfoContainerBase {
};
