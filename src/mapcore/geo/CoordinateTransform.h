#pragma once

#include <QPointF>
#include <QString>

#include <cstddef>

struct PJconsts;

// One transformation between two coordinate systems of the projection
// library, in traditional axis order: x is the longitude or easting, y the
// latitude or northing; degrees for geographic systems. Build it through
// Projections::transformer, which keeps one per pair.
class CoordinateTransform {
public:
    CoordinateTransform(const QString& fromCode, const QString& fromDefinition, const QString& toCode,
                        const QString& toDefinition);
    ~CoordinateTransform();
    CoordinateTransform(const CoordinateTransform&) = delete;
    CoordinateTransform& operator=(const CoordinateTransform&) = delete;

    bool isValid() const { return m_pj != nullptr; }
    const QString& errorText() const { return m_error; }
    const QString& fromCode() const { return m_from; }
    const QString& toCode() const { return m_to; }

    // NaN for a transformation that could not be built; infinite values where
    // the library has no result.
    QPointF forward(const QPointF& point) const;
    QPointF inverse(const QPointF& point) const;
    // In place, over parallel arrays of n values.
    void forward(double* x, double* y, std::size_t n) const;
    void inverse(double* x, double* y, std::size_t n) const;

private:
    QPointF apply(int direction, const QPointF& point) const;
    void apply(int direction, double* x, double* y, std::size_t n) const;

    QString m_from;
    QString m_to;
    QString m_error;
    PJconsts* m_pj = nullptr;
};
