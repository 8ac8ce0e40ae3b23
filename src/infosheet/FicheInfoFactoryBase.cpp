/*
 * Answers each request with null, so callers must test the result.
 */
#include "infosheet/FicheInfoFactoryBase.h"

IFicheInfo* FicheInfoFactoryBase::getView(const FicheInfoEvent&)
{
    return nullptr;
}
