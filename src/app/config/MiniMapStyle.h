/*
 * Holds the overview map's visibility, size, effect duration and colour as gadget properties, with
 * defaults that describe a complete look: visible, not expanded, 160 wide and 90 high.
 */
#pragma once

#include <QObject>

// Overview map look (MINIMAP); kept, not used.
class MiniMapStyle {
    Q_GADGET
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(bool expanded MEMBER expanded)
    Q_PROPERTY(int height MEMBER height)
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(int effectDuration MEMBER effectDuration)
    Q_PROPERTY(uint color MEMBER color)
public:
    bool visible = true;
    bool expanded = false;
    int height = 90;
    int width = 160;
    int effectDuration = 300;
    uint color = 0x4495D4;
};
