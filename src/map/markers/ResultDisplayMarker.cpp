/*
 * Keeps a marker's model only when it holds a search result, and reads the position through it.
 */
#include "map/markers/ResultDisplayMarker.h"

#include "protocol/log/DebugLogger.h"

QString ResultDisplayMarker::uniqueId() const
{
    return m_model.markerId();
}

void ResultDisplayMarker::setModel(const MarkerModel& model)
{
    const SearchResultModelPtr result = model.searchResult();
    if (!result) {
        // The former model is dropped too, so the centre reads 0 afterwards.
        m_model = MarkerModel();
        DebugLogger::error(CAST_ERROR, LogOrigin::ofClass<ResultDisplayMarker>(), QStringLiteral("model"));
        return;
    }
    m_model = model;
    // Called after the model is stored, so an override can already read it.
    resultSet(*result);
}

double ResultDisplayMarker::centerX() const
{
    const auto result = m_model.searchResult();
    return result ? result->centerX() : 0;
}

double ResultDisplayMarker::centerY() const
{
    const auto result = m_model.searchResult();
    return result ? result->centerY() : 0;
}
