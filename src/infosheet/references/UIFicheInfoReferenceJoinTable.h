#pragma once

#include "infosheet/references/UIFicheInfoReferenceBase.h"

// A reference to a joined table; only its id is used.
class UIFicheInfoReferenceJoinTable : public UIFicheInfoReferenceBase {
};
