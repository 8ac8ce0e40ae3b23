#pragma once

#include "app/menu/ExtrasManagerBase.h"

// The extras manager the application object holds.
class ExtrasManager : public ExtrasManagerBase {
    Q_OBJECT
public:
    using ExtrasManagerBase::ExtrasManagerBase;
};
