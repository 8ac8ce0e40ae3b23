#pragma once

#include <QColor>
#include <QPixmap>

// The drawn icons of the application's screens, at a side in pixels (one of
// the density sizes: 24, 32 or 48).
class AppIcons {
public:
    // The back button's arrow turning back to the left.
    static QPixmap undoArrow(int size, const QColor& color = Qt::white);
    // The geolocation button's compass.
    static QPixmap compass(int size, const QColor& color = Qt::white);
    // The edit decorator of list rows.
    static QPixmap pencil(int size, const QColor& color = QColor(0x3D4545));
    // The delete decorator of list rows.
    static QPixmap trash(int size, const QColor& color = QColor(0x3D4545));
    // A chevron pointing left (previous) or right (next, and the forward
    // decorator of list rows).
    static QPixmap previousArrow(int size, const QColor& color = Qt::white);
    static QPixmap nextArrow(int size, const QColor& color = Qt::white);
    // A globe: show on the map.
    static QPixmap globe(int size, const QColor& color = Qt::white);
    // The side of the icons at the current screen density.
    static int currentSize();
};
