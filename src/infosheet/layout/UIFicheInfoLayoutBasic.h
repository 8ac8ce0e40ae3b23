#pragma once

#include "infosheet/layout/UIFicheInfoLayoutBase.h"

// The layout of a sheet without presentation: it builds nothing and places
// every element it is given.
class UIFicheInfoLayoutBasic : public UIFicheInfoLayoutBase {
};
