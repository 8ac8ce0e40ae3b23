#pragma once

#include "protocol/ManagerBase.h"

// The geometry-edit manager as the plugins see it; the map library implements it.
class IModifGeomManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;
};
