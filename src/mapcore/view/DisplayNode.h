#pragma once

#include <QString>

class EventDispatcher;
class QGraphicsItem;

// Helpers over the display tree shared by the widget, its layers and features.
class DisplayNode {
public:
    // The nearest ancestor that dispatches events: where map events bubble next.
    static EventDispatcher* eventParentOf(const QGraphicsItem* item);
    // The name of a node, for logs ("Background"); objects use their object name.
    static QString name(const QGraphicsItem* item);
    static void setName(QGraphicsItem* item, const QString& name);
    // To the top / the bottom of its siblings, keeping its parent.
    static void bringToFront(QGraphicsItem* item);
    static void sendToBack(QGraphicsItem* item);
};
