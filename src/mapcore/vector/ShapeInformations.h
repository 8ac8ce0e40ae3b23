#pragma once

#include <QRectF>

#include <optional>

// The surface, perimeter and envelope of one shape, or the sums of several,
// as the measuring display shows them; -1 where there is no such measure.
class ShapeInformations {
public:
    explicit ShapeInformations(double surface = -1, double perimeter = -1,
                               const std::optional<QRectF>& envelope = std::nullopt)
        : m_surface(surface), m_perimeter(perimeter), m_envelope(envelope)
    {
    }

    double surface() const { return m_surface; }
    void setSurface(double surface) { m_surface = surface; }
    double perimeter() const { return m_perimeter; }
    void setPerimeter(double perimeter) { m_perimeter = perimeter; }
    const std::optional<QRectF>& envelope() const { return m_envelope; }
    void setEnvelope(const std::optional<QRectF>& envelope) { m_envelope = envelope; }

    // The envelope's size, -1 without one.
    double wBounds() const { return m_envelope ? m_envelope->width() : -1; }
    double hBounds() const { return m_envelope ? m_envelope->height() : -1; }

private:
    double m_surface;
    double m_perimeter;
    std::optional<QRectF> m_envelope;
};
