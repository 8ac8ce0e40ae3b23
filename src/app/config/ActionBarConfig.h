#pragma once

#include <QObject>

// Colour of the action bar (ACTIONBAR); 0 leaves it alone.
class ActionBarConfig {
    Q_GADGET
    Q_PROPERTY(uint color MEMBER color)
public:
    uint color = 0;
};
