#pragma once

#include <QString>

// The rules an application URL must meet before it is opened or stored:
// an http or https address with a host, at least 8 characters once trimmed.
class ApplicationUrl {
public:
    static constexpr int MIN_LENGTH = 8;
    static inline const QString INVALID_MESSAGE = QStringLiteral("Veuillez entrer une URL valide");

    // The trimmed text can be opened.
    static bool isAcceptable(const QString& text);
    // Drops the typed two-character sequences "\n" and "\r" (any case).
    static QString withoutTypedLineBreaks(const QString& text);
    // The text with one "/" at its end.
    static QString withTrailingSlash(const QString& text);
};
