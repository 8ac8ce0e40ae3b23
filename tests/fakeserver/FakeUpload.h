#pragma once

#include <QByteArray>
#include <QString>

// One file part of a multipart upload, as the server received it.
struct FakeUpload {
    QString fieldName;     // name of the form part ("myfile")
    QString fileName;      // file name the client gave, may be empty
    QByteArray contentType;
    QByteArray data;
    qint64 size() const { return data.size(); }
};
