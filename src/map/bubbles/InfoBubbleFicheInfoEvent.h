/*
 * Defines the event through which a sheet reports to its listeners; the type string tells them
 * which of the three reports they have, and the link fields stay empty unless the sender fills
 * them.
 */
#pragma once

#include "protocol/events/Event.h"

#include <QString>

// What the sheet inside a bubble reports: its data, a link to add, a resize.
class InfoBubbleFicheInfoEvent : public Event {
public:
    static inline const QString ON_DATA = QStringLiteral("onData");
    static inline const QString ON_ADD_LINK = QStringLiteral("onAddLink");
    static inline const QString ON_RESIZE = QStringLiteral("onResize");

    explicit InfoBubbleFicheInfoEvent(const QString& type, QString link = QString(), QString linkLabel = QString(),
                                      bool bubbles = false, bool cancelable = false);
    std::unique_ptr<Event> clone() const override;

    const QString& link() const { return m_link; }
    // Changing the link affects the event in hand, not clones taken earlier, as each holds its own
    // string.
    void setLink(const QString& link) { m_link = link; }
    const QString& linkLabel() const { return m_linkLabel; }
    void setLinkLabel(const QString& label) { m_linkLabel = label; }

private:
    QString m_link;
    QString m_linkLabel;
};
