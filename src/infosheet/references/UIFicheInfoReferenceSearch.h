#pragma once

#include "infosheet/references/UIFicheInfoReferenceBase.h"

// A reference to a search; only its id is used.
class UIFicheInfoReferenceSearch : public UIFicheInfoReferenceBase {
};
