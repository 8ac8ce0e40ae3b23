#pragma once

// A sheet component shown inside another component (an information bubble);
// the information-sheet library implements it.
class IFicheInfo {
public:
    virtual ~IFicheInfo() = default;

    virtual void setVisible(bool visible) = 0;
    // Out of the layout, it takes no room in its holder.
    virtual void setIncludeInLayout(bool include) = 0;
};
