#pragma once

#include "protocol/events/Event.h"

#include <QString>

// A login request: the user name and the password as typed (never sent as it is).
class LoginUserEvent : public Event {
public:
    static inline const QString LOGIN_USER = QStringLiteral("loginUser");

    LoginUserEvent(const QString& type, const QString& login = {}, const QString& password = {});

    QString login;
    QString password;

    std::unique_ptr<Event> clone() const override;
};
