#pragma once

#include "protocol/model/ApplicationModel.h"

#include <QList>

#include <functional>
#include <optional>

// The list of server applications the user keeps.
class IApplicationPersistor {
public:
    // The stored applications, or none for an empty list or a failed read.
    using ApplicationsHandler = std::function<void(const std::optional<QList<ApplicationModel>>& applications)>;
    using DoneHandler = std::function<void()>;

    virtual ~IApplicationPersistor() = default;
    virtual void getApplications(ApplicationsHandler handler) = 0;
    // Stores an application unless its URL is already listed; a new one gets its id here.
    virtual void putApplication(ApplicationModel& model, DoneHandler handler = {}) = 0;
    virtual void updateApplication(const ApplicationModel& model, DoneHandler handler = {}) = 0;
    virtual void deleteApplication(int id, DoneHandler handler = {}) = 0;
};
