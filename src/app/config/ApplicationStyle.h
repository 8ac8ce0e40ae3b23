/*
 * A value type that carries colours and a few numbers as gadget properties; the theme classes copy
 * part of them into static members when a theme is applied.
 */
#pragma once

#include <QObject>

// Colours of the application (APPLICATION).
class ApplicationStyle {
    Q_GADGET
    Q_PROPERTY(uint backgroundGradientColor1 MEMBER backgroundGradientColor1)
    Q_PROPERTY(uint backgroundGradientColor2 MEMBER backgroundGradientColor2)
    Q_PROPERTY(int textColor MEMBER textColor)
    Q_PROPERTY(uint themeColor MEMBER themeColor)
    Q_PROPERTY(uint selectionColor MEMBER selectionColor)
    Q_PROPERTY(uint rollOverColor MEMBER rollOverColor)
    Q_PROPERTY(uint textRollOverColor MEMBER textRollOverColor)
    Q_PROPERTY(double darknessFactor MEMBER darknessFactor)
    Q_PROPERTY(uint buttonsTextColor MEMBER buttonsTextColor)
    Q_PROPERTY(int cornerRadius MEMBER cornerRadius)
    Q_PROPERTY(int dropDownTextSelectedColor MEMBER dropDownTextSelectedColor)
    Q_PROPERTY(int dropDownColor MEMBER dropDownColor)
    Q_PROPERTY(int dropDownBackgroundColor MEMBER dropDownBackgroundColor)
public:
    uint backgroundGradientColor1 = 0;
    uint backgroundGradientColor2 = 0;
    // Signed so that -1 can mean "no colour given": applyTheme() then keeps the current text
    // colour, whereas 0 is copied as black.
    int textColor = -1;
    uint themeColor = 0;
    uint selectionColor = 0;
    uint rollOverColor = 0;
    uint textRollOverColor = 0;
    // Reaches ColorUtils::DARKNESS_FACTOR through ApplicationTheme::applyTheme(), so it has no
    // effect before that call.
    double darknessFactor = 0.8;
    uint buttonsTextColor = 0;
    int cornerRadius = -1;
    int dropDownTextSelectedColor = -1;
    int dropDownColor = -1;
    int dropDownBackgroundColor = 0xFFFFFF;
};
