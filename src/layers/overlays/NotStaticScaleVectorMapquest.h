#pragma once

#include "layers/overlays/NotStaticScaleBase.h"

// One white bar outlined in black, labelled 0 and the distance above its ends.
class NotStaticScaleVectorMapquest : public NotStaticScaleBase {
    Q_OBJECT
public:
    using NotStaticScaleBase::NotStaticScaleBase;
    using NotStaticScaleBase::paint;

    double leftOffset = 20;
    double textYOffset = 10;
    double barHeight = 8;
    quint32 fillColor = 0xFFFFFF;

protected:
    void paint() override;
};
