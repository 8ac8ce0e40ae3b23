#pragma once

#include <QString>

// What the capture asks of the multimedia plugin it serves.
class IMediaCaptureHost {
public:
    virtual ~IMediaCaptureHost() = default;

    // The upload directory of the current panel; null when there is none.
    virtual QString getUploadDir() = 0;
    // After a successful upload started by the capture.
    virtual void onUploadComplete() = 0;
    // After a photo was stored offline; `hash` as stored.
    virtual void onMultimediaSaved(const QString& hash) = 0;
    // The database variant marks its offline photos (directory and hash).
    virtual bool storesForDatabase() const { return false; }
};
