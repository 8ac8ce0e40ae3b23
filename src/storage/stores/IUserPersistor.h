#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QString>

#include <functional>
#include <optional>

// The users that logged in online, against whom an offline login is checked.
class IUserPersistor {
public:
    // What an offline login gets back of a stored user.
    struct StoredUser {
        QString username;
        // The identification answer of the last online login, without its session id.
        XmlAnswer xml;
    };
    // (user name, user) when the password matches, (null, none) otherwise.
    using UserHandler = std::function<void(const QString& username, const std::optional<StoredUser>& user)>;

    virtual ~IUserPersistor() = default;
    virtual void getUser(const QString& name, const QString& password, UserHandler handler) = 0;
    virtual void setUser(const QString& name, const QString& password, const XmlAnswer& xml) = 0;
};
