#pragma once

#include <QtGlobal>

#include <memory>

// An outline: colour 0xRRGGBB, width in pixels (0 is a hairline) and opacity.
class BaseStroke {
public:
    // Note the order: colour, opacity, width.
    explicit BaseStroke(quint32 color = 0x83BAF2, double opacity = 1, int width = 1)
        : m_color(color), m_width(width), m_opacity(opacity)
    {
    }

    quint32 color() const { return m_color; }
    void setColor(quint32 color) { m_color = color; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

    std::unique_ptr<BaseStroke> clone() const
    {
        auto copy = std::make_unique<BaseStroke>(m_color, m_opacity);
        copy->setWidth(m_width);
        return copy;
    }

private:
    quint32 m_color;
    double m_width;
    double m_opacity;
};
