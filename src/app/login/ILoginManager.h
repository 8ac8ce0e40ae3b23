#pragma once

#include "protocol/events/ManagerBase.h"

// The login manager as an event dispatcher ("loginUser" in, "loginFinished" out).
class ILoginManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;
};
