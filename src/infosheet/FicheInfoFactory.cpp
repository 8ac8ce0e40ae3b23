#include "infosheet/FicheInfoFactory.h"

IFicheInfo* FicheInfoFactory::getView(const FicheInfoEvent& event)
{
    // The sheet component lands with the sheet screen.
    return FicheInfoFactoryBase::getView(event);
}
