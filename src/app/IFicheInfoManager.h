#pragma once

#include "protocol/ManagerBase.h"
#include "protocol/SearchResultModel.h"

class IFicheInfo;

// The information-sheet manager as the plugins see it; the information-sheet
// library implements it. The plugins listen to its sheet events.
class IFicheInfoManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // Fills `ficheInfo` with the sheet of `result` ("openInfo").
    virtual void openInfo(const SearchResultModelPtr& result, IFicheInfo* ficheInfo) = 0;
};
