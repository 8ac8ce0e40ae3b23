#include "infosheet/InfoSheetInstaller.h"

#include "app/OrvikMobileGP.h"

void InfoSheetInstaller::install(OrvikMobileGP& application)
{
    Q_UNUSED(application);
}
