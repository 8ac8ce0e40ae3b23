#pragma once

#include "app/IconItemRenderer.h"

// A row of the extras list: the entry's label, a check mark while it is on.
// A tap anywhere on the row reaches the owning list as a main-zone
// ClickableDecoratorEvent.
class ExtrasItemRenderer : public IconItemRenderer {
    Q_OBJECT
public:
    explicit ExtrasItemRenderer(QWidget* parent = nullptr);

    // Shows the check mark while the entry is on.
    void showToggled(bool on);
    // A sub-entry's row is set in under its parent's.
    void setIndented(bool indented);
    bool isIndented() const { return m_indented; }
    void tap() { clicked(0); }

protected:
    void clicked(qreal x) override;

private:
    bool m_indented = false;
};
