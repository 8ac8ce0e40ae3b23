/*
 * Holds four gradient colours as gadget properties, so they can be set by name through the
 * meta-object; each starts at 0.
 */
#pragma once

#include <QObject>

// Button gradients (BUTTONS); kept, not used.
class ButtonsConfig {
    Q_GADGET
    Q_PROPERTY(uint upColor1 MEMBER upColor1)
    Q_PROPERTY(uint upColor2 MEMBER upColor2)
    Q_PROPERTY(uint downColor1 MEMBER downColor1)
    Q_PROPERTY(uint downColor2 MEMBER downColor2)
public:
    uint upColor1 = 0;
    uint upColor2 = 0;
    uint downColor1 = 0;
    uint downColor2 = 0;
};
