#pragma once

#include "app/widgets/IconItemRenderer.h"

// A list row whose decorator is a button of its own: a tap left of the
// boundary (row width - 2 x decorator width - 40) opens the entry, any other
// tap edits it. The owning list hears both as ClickableDecoratorEvent.
// A row without a decorator sends nothing.
class ClickableDecoratorItemRendererAS : public IconItemRenderer {
    Q_OBJECT
public:
    static constexpr int BOUNDARY_MARGIN = 40;

    explicit ClickableDecoratorItemRendererAS(QWidget* parent = nullptr);

    // x below it is the main zone.
    qreal zoneBoundary() const;
    // Sends the tap at x as the owner list would get it.
    void clickAt(qreal x) { clicked(x); }

protected:
    void clicked(qreal x) override;
    virtual void onLeftSelected();
    virtual void onRightClicked();

private:
    void dispatchClick(int idx);
};
