#pragma once

#include "app/ExtrasManagerBase.h"

// The extras manager the application object holds.
class ExtrasManager : public ExtrasManagerBase {
    Q_OBJECT
public:
    using ExtrasManagerBase::ExtrasManagerBase;
};
