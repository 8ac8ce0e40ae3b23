#pragma once

#include "layers/overlays/PositionnedComponent.h"

#include <pugixml.hpp>

#include <QList>

class TextOutlines;

// The copyright lines of the server picture, one outlined label per line,
// top to bottom, the shorter ones centred under the widest.
class NotStaticCopyrights : public PositionnedComponent {
    Q_OBJECT
public:
    static constexpr int INTERLINE = 10;
    static constexpr int LINE_SIZE = 10;

    explicit NotStaticCopyrights(MapContainer* container, QGraphicsItem* parent = nullptr);

    // A METADATA element, or an empty node: no lines.
    void setXMLData(const pugi::xml_node& metadata);
    void addLine(const QString& text);
    void empty();
    void positionComponent() override;

    const QList<TextOutlines*>& lines() const { return m_lines; }

private:
    QList<TextOutlines*> m_lines;
};
