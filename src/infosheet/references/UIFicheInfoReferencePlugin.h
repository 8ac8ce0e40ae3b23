#pragma once

#include "infosheet/references/UIFicheInfoReferenceBase.h"

// A reference to an extension's part of the sheet; only its id is used.
class UIFicheInfoReferencePlugin : public UIFicheInfoReferenceBase {
};
