/*
 * Carries the name of a tooltip signal and an optional link text to whoever listens for it.
 */
#pragma once

#include "protocol/events/Event.h"

#include <QString>

// Hover-tooltip signals of the server-image overlay; a plain event.
class ToolTipEvent : public Event {
public:
    static inline const QString ON_TOOLTIP_ROLLOVER = QStringLiteral("onToolTipRollOver");
    static inline const QString ON_TOOLTIP_ROLLOUT = QStringLiteral("onToolTipRollOut");
    static inline const QString HIDE_TOOLTIP_LAYER = QStringLiteral("hideToolTipLayer");
    static inline const QString SHOW_TOOLTIP_LAYER = QStringLiteral("showToolTipLayer");
    static inline const QString OPEN_HYPERLINK = QStringLiteral("openHyperLink");

    explicit ToolTipEvent(const QString& type, const QString& hyperlinkValue = QString())
        : Event(type, false, false), hyperlinkValue(hyperlinkValue)
    {
    }

    // Copying as a ToolTipEvent keeps the link text, which a copy made as a plain Event would
    // lose.
    std::unique_ptr<Event> clone() const override { return std::make_unique<ToolTipEvent>(*this); }

    // Empty unless the sender passes one.
    QString hyperlinkValue;
};
