#pragma once

#include <QByteArray>
#include <QString>

// What a capture or a gallery pick gives back: the media type and its data,
// already read in full.
struct MediaHandle {
    static inline const QString IMAGE = QStringLiteral("image");
    static inline const QString VIDEO = QStringLiteral("video");

    QString mediaType;
    QByteArray data;
};
