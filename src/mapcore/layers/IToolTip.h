#pragma once

#include <QString>

// The application's one hover tooltip, as the tooltip renderer uses it. The
// base map layers provide it (ToolTipRenderer::setToolTipCreator).
class IToolTip {
public:
    virtual ~IToolTip() = default;
    // Removes any tip shown, then shows the text at the pointer, following it.
    virtual void addTip(const QString& text) = 0;
    virtual void removeTip() = 0;
};
