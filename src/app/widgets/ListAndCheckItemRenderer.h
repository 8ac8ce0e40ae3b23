#pragma once

#include "app/widgets/CheckItemRenderer.h"

// A proximity-search row: a search named by the capability lists shows a list
// check that can be tapped on its own; the owning list hears it as
// ClickableDecoratorEvent "onClick" with index 0.
class ListAndCheckItemRenderer : public CheckItemRenderer {
    Q_OBJECT
public:
    // How far left of the decorator a tap still counts as on it.
    static constexpr int DECORATOR_MARGIN = 10;

    explicit ListAndCheckItemRenderer(QWidget* parent = nullptr);

    void setData(const QVariant& data) override;

    // The tap at x as the list would get it; true when it stopped there.
    bool clickAt(qreal x);

    // Whether the search shows a list check: named in poiLists, or heading a
    // distinct-value group of poiDistincts while working offline.
    static bool usesCheckList(const QString& label);

protected:
    void clicked(qreal x) override;
};
