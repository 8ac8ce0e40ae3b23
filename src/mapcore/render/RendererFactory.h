#pragma once

#include <QString>

#include <memory>

class IRenderer;
class IMapView;

// Makes the renderers of the vector layers by name.
class RendererFactory {
public:
    static inline const QString UNKNOWN_RENDERER = QStringLiteral("VectorLayer::Renderer non reconnu: ");

    // None, with the error logged, for a name it does not know (a programming fault).
    static std::unique_ptr<IRenderer> createRenderer(IMapView* view, const QString& name);
};
