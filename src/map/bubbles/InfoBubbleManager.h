#pragma once

#include "map/bubbles/InfoBubbleManagerBase.h"

// The bubble manager the application creates.
class InfoBubbleManager : public InfoBubbleManagerBase {
    Q_OBJECT
public:
    using InfoBubbleManagerBase::InfoBubbleManagerBase;
};
