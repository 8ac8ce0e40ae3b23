#pragma once

#include <QByteArray>
#include <QMetaType>

// A fault the server injects instead of (or before) its normal answer.
struct FakeFault {
    enum class Kind {
        None,        // normal answer (with a delay, a pure delay)
        Status,      // HTTP status `code` with a short HTML body
        EmptyBody,   // 200 with nothing in it
        JsonBody,    // 200 with a body starting with "{"
        BrokenXml,   // 200 with XML that does not parse
        ErrorAnswer, // 200 with <ERROR code="`code`"/>
        Truncated,   // the normal answer's headers, half its body, then the connection drops
        WarningAnswer, // 200 with <WARNING code="`code`">...</WARNING>
        TextBody,    // 200 with the plain text "8100" (no markup), as the port request answers
        CloseAfterBody, // the request is read and recorded, then the connection closes without an answer
    };

    Kind kind = Kind::None;
    int code = 0;
    int delayMs = 0;

    static FakeFault delay(int ms) { return {Kind::None, 0, ms}; }
    static FakeFault status(int httpStatus) { return {Kind::Status, httpStatus, 0}; }
    static FakeFault emptyBody() { return {Kind::EmptyBody, 0, 0}; }
    static FakeFault jsonBody() { return {Kind::JsonBody, 0, 0}; }
    static FakeFault brokenXml() { return {Kind::BrokenXml, 0, 0}; }
    static FakeFault error(int errorCode) { return {Kind::ErrorAnswer, errorCode, 0}; }
    static FakeFault truncated() { return {Kind::Truncated, 0, 0}; }
    static FakeFault warning(int warningCode = 0) { return {Kind::WarningAnswer, warningCode, 0}; }
    static FakeFault textBody() { return {Kind::TextBody, 0, 0}; }
    static FakeFault closeAfterBody() { return {Kind::CloseAfterBody, 0, 0}; }

    // The same fault, answered `ms` milliseconds late.
    FakeFault withDelay(int ms) const { FakeFault f = *this; f.delayMs = ms; return f; }
};

Q_DECLARE_METATYPE(FakeFault)
