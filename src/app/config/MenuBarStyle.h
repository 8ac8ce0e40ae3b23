/*
 * Holds four menu colours as gadget properties; a colour left at its initial 0 cannot be told from
 * one given as 0.
 */
#pragma once

#include <QObject>

// Menu bar look (MENUBAR); kept, not used.
class MenuBarStyle {
    Q_GADGET
    Q_PROPERTY(uint textRollOverColor MEMBER textRollOverColor)
    Q_PROPERTY(uint rollOverColor MEMBER rollOverColor)
    Q_PROPERTY(uint themeColor MEMBER themeColor)
    Q_PROPERTY(uint textColor MEMBER textColor)
public:
    uint textRollOverColor = 0;
    uint rollOverColor = 0;
    uint themeColor = 0;
    uint textColor = 0;
};
