#pragma once

#include "protocol/events/Event.h"

#include <QString>

// An analysis was launched outside filter mode; broadcast on the bus.
class AnalysisEvent : public Event {
public:
    static inline const QString ANALYSIS_LAUNCHED = QStringLiteral("analysisLaunched");

    AnalysisEvent(const QString& type, const QString& analysisName);

    const QString& analysisName() const { return m_analysisName; }

    std::unique_ptr<Event> clone() const override;

private:
    QString m_analysisName;
};
