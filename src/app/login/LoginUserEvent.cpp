/*
 * Carries the login request's two strings, and its clone repeats type, user name and password in a
 * new event.
 */
#include "app/login/LoginUserEvent.h"

LoginUserEvent::LoginUserEvent(const QString& type, const QString& login, const QString& password)
    : Event(type, false, false)
    , login(login)
    , password(password)
{
}

std::unique_ptr<Event> LoginUserEvent::clone() const
{
    return std::make_unique<LoginUserEvent>(type(), login, password);
}
