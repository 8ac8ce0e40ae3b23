#pragma once

#include <QByteArray>
#include <QString>

// One file part of a multipart upload, as the server received it, with the
// form fields of the same request that say where it goes.
struct FakeUpload {
    QString fieldName;     // name of the form part ("myfile")
    QString fileName;      // file name the client gave, may be empty
    QByteArray contentType;
    QByteArray data;
    QString uploadDir;     // form field "uploadDir"
    QString targetName;    // form field "fileName": the stored name without extension
    QString extension;     // form field "ext"
    qint64 size() const { return data.size(); }
    // The name the upload script stores the file under: targetName + "." + extension.
    QString storedName() const { return extension.isEmpty() ? targetName : targetName + QLatin1Char('.') + extension; }
};
