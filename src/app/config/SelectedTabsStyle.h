#pragma once

#include <QObject>

// Selected tab look (SELECTEDTABS); kept, not used.
class SelectedTabsStyle {
    Q_GADGET
    Q_PROPERTY(uint textColor MEMBER textColor)
public:
    uint textColor = 0;
};
