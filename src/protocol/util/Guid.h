#pragma once

#include <QString>

// Client-side identifiers: the time in milliseconds in decimal, then random
// lower-case hexadecimal digits, always 32 characters in all.
class Guid {
public:
    static constexpr int LENGTH = 32;

    Guid();
    QString toString() const { return m_id; }

    static QString GetGuid();

private:
    QString m_id;
};
