#pragma once

// The sheet body double of tests/app, with the sheet types its tests here use.
#include "../app/SheetBodyDouble.h"

#include "app/ports/IFicheInfoManager.h"
#include "infosheet/sheet/IFicheInfoData.h"
#include "infosheet/sheet/UIFicheInfoJoinParameters.h"
