#include "layers/overlays/PositionnedComponent.h"

#include "layers/overlays/NotStaticScaleBase.h"
#include "mapcore/view/MapContainer.h"

PositionnedComponent::PositionnedComponent(MapContainer* container, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_mapContainer(container)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void PositionnedComponent::setPosition(const QString& newCorner, const QString& margins)
{
    corner = newCorner;
    const QString text = margins.isEmpty() ? DEFAULT_MARGINS : margins;
    const QStringList parts = text.split(QLatin1Char(' '));
    double* targets[] = {&paddingTop, &paddingBottom, &paddingLeft, &paddingRight};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        bool ok = false;
        const double value = parts[i].toDouble(&ok);
        if (!ok)
            continue;
        *targets[i] = value;
        if (i == 1 && dynamic_cast<NotStaticScaleBase*>(this) && m_mapContainer
            && m_mapContainer->hasGoogleLayer())
            paddingBottom += GOOGLE_BOTTOM_EXTRA;
    }
}

QSize PositionnedComponent::drawnSize() const
{
    const QRectF drawn = boundingRect() | childrenBoundingRect();
    return QSize(int(drawn.width()), int(drawn.height()));
}

void PositionnedComponent::positionComponent()
{
    placeAtCorner(drawnSize());
}

void PositionnedComponent::placeAtCorner(const QSize& drawn)
{
    if (!m_mapContainer)
        return;
    const double W = m_mapContainer->mapWidth();
    const double H = m_mapContainer->mapHeight();
    const double w = drawn.width();
    const double h = drawn.height();
    if (corner == BOTTOMLEFT)
        setPos(paddingLeft, H - paddingBottom - h);
    else if (corner == BOTTOMRIGHT)
        setPos(W - paddingRight - w, H - paddingBottom - h);
    else if (corner == TOPLEFT)
        setPos(paddingLeft, paddingTop);
    else if (corner == TOPRIGHT)
        setPos(W - paddingRight - w, paddingTop);
    else if (corner == CENTER)
        setPos(W / 2 - w / 2, H - paddingBottom - h);
}
