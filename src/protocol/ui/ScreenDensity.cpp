/*
 * Sorts a physical density into one of three classes, asking the installed pop-up host first and
 * the primary screen only when there is no host.
 */
#include "protocol/ui/ScreenDensity.h"

#include "protocol/ui/IPopUpHost.h"

#include <QGuiApplication>
#include <QScreen>

int ScreenDensity::classify(double dotsPerInch)
{
    // Negated so that NaN lands here too; a plain "below 200" test would let it fall through to
    // 320.
    if (!(dotsPerInch >= 200)) // a screen that reports no density counts as the lowest
        return DPI_160;
    if (dotsPerInch < 280)
        return DPI_240;
    return DPI_320;
}

int ScreenDensity::ofScreen(const QScreen* screen)
{
    return screen ? classify(screen->physicalDotsPerInch()) : DPI_160;
}

int ScreenDensity::current()
{
    if (IPopUpHost* host = IPopUpHost::current())
        return host->screenDensity();
    return ofScreen(QGuiApplication::primaryScreen());
}
