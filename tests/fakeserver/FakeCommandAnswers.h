#pragma once

#include "FakeRequest.h"
#include "FakeResponse.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class FakeServer;

// Answers for every command word the client sends, as the map server gives
// them: the port request, the logins (MD5, RSA, single sign-on), the services,
// map images with their extent, legend and scale, searches, suggestions, map
// clicks, information sheets, the extension actions ("Plugin") and plain OK
// answers for the rest. Installed on demand, so a bare FakeServer keeps
// answering its default answer.
class FakeCommandAnswers {
public:
    struct Account {
        QString name;
        QString password;
        QString sessionId;
        QString inseeCode;
        bool root = false;
        QStringList groups;
    };

    // The text answer of the port request (a body without ACTION).
    static inline const QByteArray PORT_ANSWER = QByteArrayLiteral("8100");
    static inline const QString RSA_KEY_ID = QStringLiteral("FAKE-KEY-1");
    static inline const QString SSO_SESSION_ID = QStringLiteral("SSO5E55");
    // West, south, east, north of the whole map ("EMPRISE=ALL").
    static constexpr double FULL_WEST = 650000;
    static constexpr double FULL_SOUTH = 6860000;
    static constexpr double FULL_EAST = 660000;
    static constexpr double FULL_NORTH = 6866000;

    // "demo"/"demo" (root), the theme's anonymous "anonyme"/"anonyme".
    static QList<Account> accounts();
    // Every command word with an answer of its own (the port request is "").
    static QStringList commandWords();

    // With checkSessions, a session command whose "USER" names no session
    // opened by a login of this server gets ERROR code 66.
    static void install(FakeServer& server, bool checkSessions = false);

    // Public RSA key of the server, hexadecimal; the pair is made when the first server is installed.
    static QString rsaModulus();
    static QString rsaExponent();

    // The folder of sample answers and one file of it ("" when missing).
    static QString answerFolder();
    static QByteArray sampleAnswer(const QString& fileName);

    // "http://" + the host the request was sent to, as the answers name the server.
    static QByteArray serverUrlOf(const FakeRequest& request);
    // The "!"-separated items of ACTION as key/value ("SELECTION" gives "").
    static QHash<QString, QString> actionItems(const FakeRequest& request);
    // The MD5 digest of a text, lower-case hexadecimal.
    static QString md5(const QString& text);
    // Plain RSA (no padding, the bytes right-aligned in one block) with the
    // server's key, hexadecimal; null when unreadable or too long.
    static QString rsaDecrypt(const QString& cipherHex);
    static QString rsaEncrypt(const QString& password);
};
