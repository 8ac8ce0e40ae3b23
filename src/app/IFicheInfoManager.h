#pragma once

#include "protocol/ManagerBase.h"

// The information-sheet manager as the plugins see it; the information-sheet
// library implements it. The plugins listen to its sheet events.
class IFicheInfoManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;
};
