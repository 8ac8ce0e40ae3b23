#pragma once

#include "protocol/events/ManagerBase.h"
#include "protocol/net/RequestCallback.h"

// Base of the managers whose commands can be sent in filter mode: the answer
// of such a command goes to the callback its user puts here.
class FilterableManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // None until a user sets one.
    const RequestCallback& loadFiltersCallback() const { return m_loadFiltersCallback; }
    void setLoadFiltersCallback(RequestCallback callback) { m_loadFiltersCallback = std::move(callback); }

private:
    RequestCallback m_loadFiltersCallback;
};
