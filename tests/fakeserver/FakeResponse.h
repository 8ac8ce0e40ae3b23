#pragma once

#include <QByteArray>

// What a command handler answers.
struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/xml; charset=UTF-8";
};
