#pragma once

#include "infosheet/sheet/IFicheInfoFactory.h"

// The factory that makes no component.
class FicheInfoFactoryBase : public IFicheInfoFactory {
public:
    IFicheInfo* getView(const FicheInfoEvent& event) override;
};
