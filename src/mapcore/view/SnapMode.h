#pragma once

#include <QString>

// The map widget's snapping modes.
class SnapMode {
public:
    // Snapping to vertices and segments.
    static inline const QString SNAP_POINT = QStringLiteral("SnapPoint");
    // The same, and the drawing tools follow the snapped geometry between two snapped presses.
    static inline const QString SNAP_LINE = QStringLiteral("SnapLine");
    // The snap search finds nothing.
    static inline const QString SNAP_NONE = QStringLiteral("SnapNone");
};
