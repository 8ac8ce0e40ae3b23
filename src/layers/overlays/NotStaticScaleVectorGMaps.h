#pragma once

#include "layers/overlays/NotStaticScaleBase.h"

// A black bracket open at the top with a white edge, its label above it.
class NotStaticScaleVectorGMaps : public NotStaticScaleBase {
    Q_OBJECT
public:
    using NotStaticScaleBase::NotStaticScaleBase;
    using NotStaticScaleBase::paint;

    double tickTopOffset = 10;
    double tickHeight = 10;

protected:
    void paint() override;
};
