/*
 * Keeps the installed host in one unowned pointer, which that host's own destructor clears.
 */
#include "protocol/ui/IPopUpHost.h"

namespace {
IPopUpHost* g_current = nullptr;
}

IPopUpHost::~IPopUpHost()
{
    if (g_current == this)
        g_current = nullptr;
}

IPopUpHost* IPopUpHost::current()
{
    return g_current;
}

void IPopUpHost::setCurrent(IPopUpHost* host)
{
    g_current = host;
}
