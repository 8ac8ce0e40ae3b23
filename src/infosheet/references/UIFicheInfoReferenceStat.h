#pragma once

#include "infosheet/references/UIFicheInfoReferenceBase.h"

// A reference to a statistic; only its id is used.
class UIFicheInfoReferenceStat : public UIFicheInfoReferenceBase {
};
