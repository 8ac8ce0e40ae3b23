#pragma once

#include <QString>

// An entry that a list can show and switch on or off; the search selection
// events carry any of them.
class ISelectableItem {
public:
    virtual ~ISelectableItem() = default;

    virtual QString label() const = 0;
    virtual bool toggled() const = 0;
    virtual void setToggled(bool toggled) = 0;
};
