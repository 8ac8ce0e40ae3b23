/*
 * Holds the splash screen's text colours, with a separate pair for anonymous use, its font weight
 * and its image source as gadget properties; colours start at 0 and texts start null.
 */
#pragma once

#include <QObject>
#include <QString>

// Splash screen look (SPLASH); kept, not used.
class SplashScreenStyle {
    Q_GADGET
    Q_PROPERTY(uint textColor MEMBER textColor)
    Q_PROPERTY(uint textRollOverColor MEMBER textRollOverColor)
    Q_PROPERTY(QString textFontWeight MEMBER textFontWeight)
    Q_PROPERTY(uint anonymousTextColor MEMBER anonymousTextColor)
    Q_PROPERTY(uint anonymousRollOverColor MEMBER anonymousRollOverColor)
    Q_PROPERTY(QString imgSource MEMBER imgSource)
public:
    uint textColor = 0;
    uint textRollOverColor = 0;
    QString textFontWeight;
    uint anonymousTextColor = 0;
    uint anonymousRollOverColor = 0;
    QString imgSource;
};
