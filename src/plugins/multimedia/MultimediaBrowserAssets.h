#pragma once

#include <QImage>
#include <QString>

// The file-type icons of the strip, drawn once and named by a text so that
// an entry can carry them like a picture address.
class MultimediaBrowserAssets {
public:
    static inline const QString DOC_FILE = QStringLiteral("asset:doc");
    static inline const QString XLS_FILE = QStringLiteral("asset:xls");
    static inline const QString PDF_FILE = QStringLiteral("asset:pdf");
    static inline const QString VIDEO_FILE = QStringLiteral("asset:video");
    static inline const QString UNKNOWN_FILE = QStringLiteral("asset:unknown");

    MultimediaBrowserAssets() = delete;

    static bool isAsset(const QString& source);
    // The icon's picture; a null image for any other text.
    static QImage image(const QString& source);
};
