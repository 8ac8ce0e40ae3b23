#pragma once

#include "layers/overlays/NotStaticScaleBase.h"

// Two half bars, black then white, between two ticks, labelled 0 and the distance.
class NotStaticScaleVector : public NotStaticScaleBase {
    Q_OBJECT
public:
    using NotStaticScaleBase::NotStaticScaleBase;
    using NotStaticScaleBase::paint;

    double leftOffset = 10;
    double barHeight = 8;
    double barTickTop = 20;
    double tickHeight = 3;
    quint32 fillColor = 0x000000;

protected:
    void paint() override;
};
