/*
 * Answers each request with null, which callers must handle.
 */
#include "infosheet/sheet/FicheInfoFactoryBase.h"

IFicheInfo* FicheInfoFactoryBase::getView(const FicheInfoEvent&)
{
    return nullptr;
}
