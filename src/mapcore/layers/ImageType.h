#pragma once

#include <QString>

// MIME types of map images.
class ImageType {
public:
    static inline const QString PNG = QStringLiteral("image/png");
    static inline const QString JPEG = QStringLiteral("image/jpeg");
    static inline const QString WBMP = QStringLiteral("image/wbmp");
    static inline const QString TIFF = QStringLiteral("image/tiff");
    static inline const QString GIF = QStringLiteral("image/gif");
};
