/*
 * Ignores the event: the component is built without arguments.
 */
#include "infosheet/FicheInfoFactory.h"

#include "infosheet/FicheInfo.h"

IFicheInfo* FicheInfoFactory::getView(const FicheInfoEvent&)
{
    return new FicheInfo();
}
