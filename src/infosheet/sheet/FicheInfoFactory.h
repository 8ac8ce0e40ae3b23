#pragma once

#include "infosheet/sheet/FicheInfoFactoryBase.h"

// Makes a new sheet component (FicheInfo) for every request. The component
// is put on no screen: the caller owns it.
class FicheInfoFactory : public FicheInfoFactoryBase {
public:
    IFicheInfo* getView(const FicheInfoEvent& event) override;
};
