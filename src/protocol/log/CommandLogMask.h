#pragma once

#include <QString>

// The copy of an encoded command body that may be written to logs: the session
// id after the last "!" of "USER", the values of the PASSWORD and SESSION_ID
// parameters inside ACTION (after "%3D", up to "!" or the end of the pair), the
// DESCRIPTION of an SSOConnect (the single-sign-on id) and the values of pairs
// of their own named PASSWORD, SESSION_ID, userpassword or progressClientID
// (the session id when no client id is given) become "***". So does every
// registered secret (the single-sign-on user id), in whatever encoding it
// appears, also inside the client-parameters block of map requests; log lines
// go through maskSecrets.
class CommandLogMask {
public:
    static inline const QString MASK = QStringLiteral("***");
    // Shorter secrets are masked only where their place is known.
    static constexpr int MIN_SECRET_LENGTH = 3;

    static QString mask(const QString& body);

    // A value never to be written to a log, as it is, percent-encoded, or
    // encoded as a command body encodes it (also twice).
    static void addSecret(const QString& value);
    static void clearSecrets();
    // Every registered secret of `text` becomes "***".
    static QString maskSecrets(const QString& text);

private:
    static QString maskAction(const QString& value);
};
