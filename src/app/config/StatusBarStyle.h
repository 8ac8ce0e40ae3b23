#pragma once

#include <QObject>

// Status bar look (STATUSBAR); kept, not used.
class StatusBarStyle {
    Q_GADGET
    Q_PROPERTY(uint color MEMBER color)
public:
    uint color = 0;
};
