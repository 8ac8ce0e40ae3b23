#pragma once

#include "infosheet/UIFicheInfoReferenceBase.h"

// A reference to a map of the object; only its id is used.
class UIFicheInfoReferenceMap : public UIFicheInfoReferenceBase {
};
