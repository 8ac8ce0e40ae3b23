#pragma once

#include <QString>

// A failure reported by a connection or a statement.
class SQLError {
public:
    SQLError() = default;
    SQLError(QString message, QString details, int code = -1)
        : message(std::move(message)), details(std::move(details)), code(code)
    {
    }

    // The engine's primary result codes for a file that is not a sound database.
    static constexpr int SQLITE_CORRUPT_CODE = 11;
    static constexpr int SQLITE_NOTADB_CODE = 26;

    // The file is damaged or is no database at all.
    bool isMalformed() const
    {
        const int primary = code & 0xff;
        return code >= 0 && (primary == SQLITE_CORRUPT_CODE || primary == SQLITE_NOTADB_CODE);
    }

    bool isNull() const { return message.isEmpty() && details.isEmpty() && code < 0; }

    // Not run: an earlier statement of its chain failed.
    static constexpr int SKIPPED_CODE = -2;
    bool skipped() const { return code == SKIPPED_CODE; }

    QString message;
    QString details;
    int code = -1;
};
