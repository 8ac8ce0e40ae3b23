#pragma once

#include <QObject>

// Extras list options (EXTRAS); kept, not used.
class ExtrasConfig {
    Q_GADGET
    Q_PROPERTY(bool displayIcons MEMBER displayIcons)
public:
    bool displayIcons = true;
};
