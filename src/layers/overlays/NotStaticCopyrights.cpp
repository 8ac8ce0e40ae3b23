#include "layers/overlays/NotStaticCopyrights.h"

#include "layers/overlays/TextOutlines.h"

NotStaticCopyrights::NotStaticCopyrights(MapContainer* container, QGraphicsItem* parent)
    : PositionnedComponent(container, parent)
{
}

void NotStaticCopyrights::setXMLData(const pugi::xml_node& metadata)
{
    empty();
    if (!metadata)
        return;
    for (const pugi::xml_node& line : metadata.children("COPYRIGHT"))
        addLine(QString::fromUtf8(line.child_value()));
    positionComponent();
}

void NotStaticCopyrights::addLine(const QString& text)
{
    auto* line = new TextOutlines(text, LINE_SIZE, this);
    m_lines.append(line);
    // The line is already in the list, so the first sits at y 10 and the third at 30.
    line->setPos(0, double(m_lines.size() * INTERLINE));
}

void NotStaticCopyrights::empty()
{
    for (TextOutlines* line : std::as_const(m_lines))
        delete line;
    m_lines.clear();
}

void NotStaticCopyrights::positionComponent()
{
    const int widest = drawnSize().width();
    for (TextOutlines* line : std::as_const(m_lines)) {
        const double width = line->boundingRect().width();
        line->setX(width < widest ? int((widest - width) * 0.5) : 0);
    }
    placeAtCorner(drawnSize());
}
