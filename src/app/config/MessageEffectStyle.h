/*
 * Holds an effect's colour, duration and two blur values as gadget properties, all 0 until
 * something sets them.
 */
#pragma once

#include <QObject>

// Message effect (MSGEFFECT); kept, not used.
class MessageEffectStyle {
    Q_GADGET
    Q_PROPERTY(uint color MEMBER color)
    Q_PROPERTY(int duration MEMBER duration)
    Q_PROPERTY(int blurXTo MEMBER blurXTo)
    Q_PROPERTY(int blurYTo MEMBER blurYTo)
public:
    uint color = 0;
    int duration = 0;
    int blurXTo = 0;
    int blurYTo = 0;
};
