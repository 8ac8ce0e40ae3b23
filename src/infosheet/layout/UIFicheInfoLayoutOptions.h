#pragma once

class IFicheInfoManager;

// What the sheet hands to a layout each time it places its elements.
class UIFicheInfoLayoutOptions {
public:
    static constexpr int DEFAULT_BOTTOM_SPACER_HEIGHT = 15;

    // Set by the sheet; the layouts do not read it.
    IFicheInfoManager* ficheInfoManager = nullptr;
    // Set by the sheet to its edition flag; the layouts do not read it.
    bool isEditable = false;
    // Above 0: a blank space of this height between the rows and the tables.
    int bottomSpacerHeight = DEFAULT_BOTTOM_SPACER_HEIGHT;
};
