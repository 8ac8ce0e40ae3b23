#pragma once

#include "FakeUpload.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// One request as the fake server received it, kept for assertions.
struct FakeRequest {
    using Pair = QPair<QString, QString>;

    QString method;                 // "GET", "POST", ...
    QString path;                   // decoded URL path
    QString query;                  // decoded query text, empty when none
    QByteArray body;                // raw body, unchanged
    QList<Pair> pairs;              // decoded form pairs (or multipart fields), in order
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<FakeUpload> uploads;      // file parts of a multipart upload
    QDateTime time;                 // arrival, UTC
    QString commandWord;            // word of a command, null for other requests

    // First value of a key, null when the key is absent.
    QString value(const QString &key) const;
    bool hasKey(const QString &key) const;
    QByteArray header(const QByteArray &name) const;

    // Form body split at "&" and at the first "=", each side percent-decoded ("+" stays "+").
    static QList<Pair> decodeForm(const QByteArray &body);
    // The first "!"-separated token of an ACTION value; empty for an empty or null value.
    static QString commandWordOf(const QString &action);
};
