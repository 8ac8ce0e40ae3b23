#pragma once

#include <QObject>

// Password change switch (PASSWORDMODIFICATION); kept, not used.
class PasswordModification {
    Q_GADGET
    Q_PROPERTY(bool enabled MEMBER enabled)
public:
    bool enabled = true;
};
