#pragma once

class FicheInfoEvent;
class IFicheInfo;

// Makes the sheet component for a request that came without one.
class IFicheInfoFactory {
public:
    virtual ~IFicheInfoFactory() = default;

    // A new component for the request, owned by the caller; none when the
    // factory makes none.
    virtual IFicheInfo* getView(const FicheInfoEvent& event) = 0;
};
