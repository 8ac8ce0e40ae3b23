/*
 * Takes in a marker's model and derives from it, or from the cluster state, the point the marker
 * stands on and the offsets of its pin.
 */
#include "map/markers/NonGraphicMarker.h"

#include "protocol/log/DebugLogger.h"

NonGraphicMarker::NonGraphicMarker() = default;
NonGraphicMarker::~NonGraphicMarker() = default;

void NonGraphicMarker::setModel(const MarkerModel& model)
{
    switch (model.kind()) {
    case MarkerModel::Kind::SearchResult:
    case MarkerModel::Kind::EditionVertex: {
        m_model = model;
        const QPointF p = *model.position();
        m_centerX = p.x();
        m_centerY = p.y();
        break;
    }
    case MarkerModel::Kind::ProxSearchResult:
        m_model = model;
        break;
    // An empty model leaves the one already held in place; the error is logged only when none was
    // held.
    case MarkerModel::Kind::None:
        if (m_model.isNull())
            DebugLogger::error(CAST_ERROR, this, QStringLiteral("model"));
        break;
    }
}

double NonGraphicMarker::centerX() const
{
    if (clustered())
        return clusterCenterX();
    if (m_centerX != -1)
        return m_centerX;
    auto result = m_model.shownResult();
    // Without a result to read, the unset value -1 itself is returned.
    return result ? result->centerX() : -1;
}

double NonGraphicMarker::centerY() const
{
    if (clustered())
        return clusterCenterY();
    if (m_centerY != -1)
        return m_centerY;
    auto result = m_model.shownResult();
    return result ? result->centerY() : -1;
}

double NonGraphicMarker::offsetX() const
{
    // A pin 30 wide and 40 high gives offsets of 15 and 40; an unsized one gives 0 for both.
    return m_width != 0 ? m_width / 2 : 0;
}

double NonGraphicMarker::offsetY() const
{
    return m_height != 0 ? m_height : 0;
}
