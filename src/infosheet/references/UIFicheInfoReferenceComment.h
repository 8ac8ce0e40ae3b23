#pragma once

#include "infosheet/references/UIFicheInfoReferenceBase.h"

// A reference to a comment; only its id is used.
class UIFicheInfoReferenceComment : public UIFicheInfoReferenceBase {
};
