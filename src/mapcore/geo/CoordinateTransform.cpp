/*
 * Wraps one PROJ transformation between two systems. The constructor builds it or records and logs
 * the reason it could not; the public conversions then pass a direction to one of two private
 * helpers, for a single point or for arrays. Without a transformation those helpers fill their
 * results with NaN, so callers get no exception.
 */
#include "mapcore/geo/CoordinateTransform.h"

#include "protocol/log/DebugLogger.h"

#include <proj.h>

#include <limits>

namespace {
QByteArray asCrs(const QString& definition)
{
    QByteArray text = definition.toUtf8();
    // Definition strings name a system only with the type given.
    if (text.startsWith('+') && !text.contains("+type=crs"))
        text += " +type=crs";
    return text;
}
}

CoordinateTransform::CoordinateTransform(const QString& fromCode, const QString& fromDefinition,
                                         const QString& toCode, const QString& toDefinition)
    : m_from(fromCode), m_to(toCode)
{
    PJ_CONTEXT* ctx = PJ_DEFAULT_CTX;
    // The byte arrays from asCrs are temporaries that live until this statement ends, long enough
    // for PROJ to read their pointers.
    PJ* raw = proj_create_crs_to_crs(ctx, asCrs(fromDefinition).constData(), asCrs(toDefinition).constData(),
                                     nullptr);
    if (raw) {
        // Normalizing returns a separate object, so the first one is destroyed here whether or not
        // this succeeds; m_pj is owned until the destructor.
        m_pj = proj_normalize_for_visualization(ctx, raw);
        proj_destroy(raw);
    }
    // Catches both failures: no transformation created, or none left after normalizing.
    if (!m_pj) {
        const int code = proj_context_errno(ctx);
        m_error = QStringLiteral("Projection impossible de %1 vers %2: %3")
                      .arg(fromCode, toCode, QString::fromUtf8(proj_context_errno_string(ctx, code)));
        DebugLogger::error(m_error, "CoordinateTransform", "CoordinateTransform");
    }
}

CoordinateTransform::~CoordinateTransform()
{
    if (m_pj)
        proj_destroy(m_pj);
}

QPointF CoordinateTransform::forward(const QPointF& point) const
{
    return apply(PJ_FWD, point);
}

QPointF CoordinateTransform::inverse(const QPointF& point) const
{
    return apply(PJ_INV, point);
}

void CoordinateTransform::forward(double* x, double* y, std::size_t n) const
{
    apply(PJ_FWD, x, y, n);
}

void CoordinateTransform::inverse(double* x, double* y, std::size_t n) const
{
    apply(PJ_INV, x, y, n);
}

QPointF CoordinateTransform::apply(int direction, const QPointF& point) const
{
    if (!m_pj)
        return QPointF(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    const PJ_COORD out = proj_trans(m_pj, static_cast<PJ_DIRECTION>(direction),
                                    proj_coord(point.x(), point.y(), 0, 0));
    return QPointF(out.xy.x, out.xy.y);
}

void CoordinateTransform::apply(int direction, double* x, double* y, std::size_t n) const
{
    // Both arrays are overwritten, so untransformed input cannot pass for a result.
    if (!m_pj) {
        for (std::size_t i = 0; i < n; ++i)
            x[i] = y[i] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // The stride of one double means tightly packed values. Height and time are not supplied,
    // hence the null pointers with zero counts.
    proj_trans_generic(m_pj, static_cast<PJ_DIRECTION>(direction), x, sizeof(double), n, y, sizeof(double), n,
                       nullptr, 0, 0, nullptr, 0, 0);
}
