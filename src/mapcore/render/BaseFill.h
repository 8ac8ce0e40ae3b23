#pragma once

#include <QtGlobal>

#include <memory>

// A plain fill: a colour 0xRRGGBB and an opacity from 0 to 1.
class BaseFill {
public:
    explicit BaseFill(quint32 color = 0x265D90, double opacity = 1) : m_color(color), m_opacity(opacity) {}
    virtual ~BaseFill() = default;

    quint32 color() const { return m_color; }
    void setColor(quint32 color) { m_color = color; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }

    // Always a plain fill, also for a pattern fill.
    std::unique_ptr<BaseFill> clone() const { return std::make_unique<BaseFill>(m_color, m_opacity); }

private:
    quint32 m_color;
    double m_opacity;
};
