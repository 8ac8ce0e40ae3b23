#pragma once

#include "protocol/net/XmlAnswer.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// One thumbnail of the strip. Each source is a text (a URL or an icon) or
// stored bytes.
struct MultimediaCarouselEntry {
    QVariant iconPath;
    QVariant imagePath;
    // The `file` element, as its own document, for the viewer.
    XmlAnswer data;

    static bool holdsBytes(const QVariant& source) { return source.typeId() == QMetaType::QByteArray; }
    static bool holdsText(const QVariant& source) { return source.typeId() == QMetaType::QString; }
    // The named field: "iconPath" or "imagePath".
    QVariant field(const QString& name) const;
    // An attribute of the `file` element; null when absent.
    QString attribute(const char* name) const;
};
