#pragma once

#include "mapcore/render/BaseFill.h"

#include <QImage>
#include <QString>

#include <optional>

// A fill painted with a small square tile repeated (one of FillPattern).
class PatternBaseFill : public BaseFill {
public:
    static constexpr int DEFAULT_PATTERN_SIZE = 10;

    explicit PatternBaseFill(quint32 color = 0x265D90, double opacity = 1) : BaseFill(color, opacity) {}

    const QString& patternType() const { return m_patternType; }
    void setPatternType(const QString& type) { m_patternType = type; }
    int patternSize() const { return m_patternSize; }
    void setPatternSize(int size) { m_patternSize = size; }

    // A new tile of patternSize pixels, drawn at the fill's opacity; none,
    // with a warning, for a type that is not one of FillPattern.
    std::optional<QImage> pattern() const;

private:
    QString m_patternType;
    int m_patternSize = DEFAULT_PATTERN_SIZE;
};
