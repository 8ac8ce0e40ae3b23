#pragma once

#include <QString>

// The copy of an encoded command body that may be written to logs: the session
// id after the last "!" of "USER", the values of the PASSWORD and SESSION_ID
// parameters inside ACTION (after "%3D", up to "!" or the end of the pair), the
// DESCRIPTION of an SSOConnect (the single-sign-on id) and the values of pairs
// of their own named PASSWORD, SESSION_ID, userpassword or progressClientID
// (the session id when no client id is given) become "***".
class CommandLogMask {
public:
    static inline const QString MASK = QStringLiteral("***");

    static QString mask(const QString& body);

private:
    static QString maskAction(const QString& value);
};
