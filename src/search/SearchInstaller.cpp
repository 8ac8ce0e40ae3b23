#include "search/SearchInstaller.h"

#include "app/OrvikMobileGP.h"

void SearchInstaller::install(OrvikMobileGP& application)
{
    (void)application;
}
