/*
 * Carries the markup and its geometry; the QPointer reads null once that geometry is destroyed.
 */
#include "mapcore/vector/RichTextGeometryEvent.h"

#include "mapcore/vector/RichTextGeometry.h"

RichTextGeometryEvent::RichTextGeometryEvent(const QString& type, const QString& text,
                                             RichTextGeometry* richTextGeometry)
    : Event(type, false, false), text(text), richTextGeometry(richTextGeometry)
{
}
