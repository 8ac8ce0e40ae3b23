#pragma once

#include "infosheet/layout/IUIFicheInfoContainer.h"

class UIFicheInfoLayoutOptions;

// The root of a presentation tree; it places a sheet's form elements.
class IUIFicheInfoLayout : public IUIFicheInfoContainer {
public:
    // Empties `group` and lays the elements out in it. The elements stay
    // owned by the parsed sheet.
    virtual void initLayout(const QList<UIFicheInfoElementPtr>& elements, QWidget* group,
                            const UIFicheInfoLayoutOptions& options) = 0;
};

using UIFicheInfoLayoutPtr = std::shared_ptr<IUIFicheInfoLayout>;
