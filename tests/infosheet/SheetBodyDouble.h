#pragma once

// The sheet body double of tests/app, with the sheet types its tests here use.
#include "../app/SheetBodyDouble.h"

#include "app/IFicheInfoManager.h"
#include "infosheet/IFicheInfoData.h"
#include "infosheet/UIFicheInfoJoinParameters.h"
