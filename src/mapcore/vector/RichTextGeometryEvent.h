#pragma once

#include "protocol/events/Event.h"

#include <QPointer>
#include <QString>

class RichTextGeometry;

// The request to edit the markup of a rich text, dispatched on the map
// widget; a plain event.
class RichTextGeometryEvent : public Event {
public:
    static inline const QString EDIT_TEXT = QStringLiteral("editText");

    explicit RichTextGeometryEvent(const QString& type, const QString& text = QStringLiteral(""),
                                   RichTextGeometry* richTextGeometry = nullptr);

    std::unique_ptr<Event> clone() const override { return std::make_unique<RichTextGeometryEvent>(*this); }

    QString text;
    QPointer<RichTextGeometry> richTextGeometry;
};
