/*
 * Pairs an event type with an analysis name, and clones by copying both.
 */
#include "app/menu/AnalysisEvent.h"

AnalysisEvent::AnalysisEvent(const QString& type, const QString& analysisName)
    : Event(type), m_analysisName(analysisName)
{
}

std::unique_ptr<Event> AnalysisEvent::clone() const
{
    return std::make_unique<AnalysisEvent>(type(), m_analysisName);
}
