#pragma once

#include <QString>

// Names of the renderers, their end-of-paint event and their levels of detail.
class RendererConstants {
public:
    static inline const QString BASIC_RENDERER = QStringLiteral("Basic Renderer");
    static inline const QString EVENT_RENDERER = QStringLiteral("Events Renderer");
    static inline const QString TOOLTIP_RENDERER = QStringLiteral("ToolTip Renderer");
    static inline const QString BASIC_ANALYSIS_RENDERER = QStringLiteral("Basic Analysis Renderer");
    // Dispatched by a renderer when a progressive paint ends.
    static inline const QString RENDERING_FINISHED = QStringLiteral("Fin du rendu");
    // The step between the ring vertices a renderer visits.
    static constexpr unsigned LOD_NORMAL = 1;
    static constexpr unsigned LOD_LOW = 2;
    static constexpr unsigned LOD_VERY_LOW = 4;
};
