/*
 * Builds a fresh sheet per call and ignores the event.
 */
#include "infosheet/sheet/FicheInfoFactory.h"

#include "infosheet/sheet/FicheInfo.h"

IFicheInfo* FicheInfoFactory::getView(const FicheInfoEvent&)
{
    return new FicheInfo();
}
