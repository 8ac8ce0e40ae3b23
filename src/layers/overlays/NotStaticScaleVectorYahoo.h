#pragma once

#include "layers/overlays/NotStaticScaleBase.h"

// A thin bar between two short ticks with a white edge, its label after it.
class NotStaticScaleVectorYahoo : public NotStaticScaleBase {
    Q_OBJECT
public:
    using NotStaticScaleBase::NotStaticScaleBase;
    using NotStaticScaleBase::paint;

    double tickHeight = 3;
    double textLeftOffset = 5;

protected:
    void paint() override;
};
