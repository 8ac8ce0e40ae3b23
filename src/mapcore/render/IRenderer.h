#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QList>

#include <optional>

class Feature;
class IRenderTarget;

// What a vector layer sees of its renderer. Listeners hear "Fin du rendu" on it
// when a progressive paint ends.
class IRenderer : public EventDispatcher {
public:
    // With no list, clears every feature of the layer and paints those in view
    // (progressively beyond a slice); with a list, even an empty one, just those.
    virtual void paint(IRenderTarget* layer, const std::optional<QList<Feature*>>& features = std::nullopt) = 0;
    // How far the painted area reaches beyond the extent (1: the extent itself).
    virtual double buffer() const = 0;
    virtual void setLevelOfDetail(unsigned levelOfDetail) = 0;
    // A paint is under way, across the frames of a progressive one too.
    virtual bool isRendering() const = 0;
    virtual bool isStopRendering() const = 0;
    virtual void setIsStopRendering(bool stop) = 0;
};
