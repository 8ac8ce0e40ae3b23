#pragma once

#include "app/widgets/CheckItemRenderer.h"

// A row of the extras list: a check-mark row whose tap anywhere reaches the
// owning list as a main-zone ClickableDecoratorEvent.
class ExtrasItemRenderer : public CheckItemRenderer {
    Q_OBJECT
public:
    using CheckItemRenderer::CheckItemRenderer;

    void tap() { clicked(0); }

protected:
    void clicked(qreal x) override;
};
