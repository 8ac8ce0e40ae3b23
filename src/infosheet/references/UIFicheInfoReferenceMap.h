#pragma once

#include "infosheet/references/UIFicheInfoReferenceBase.h"

// A reference to a map of the object; only its id is used.
class UIFicheInfoReferenceMap : public UIFicheInfoReferenceBase {
};
