/*
 * Draws the device-position marker from one of two sources, chosen once in the constructor. With a
 * configured icon address the item is sized from the address's query and stays blank until the
 * loader delivers the image; otherwise it takes a fixed size by screen density and a picture
 * painted here. Both paths go through resize, which also keeps the turning point in the middle, so
 * that a rotation leaves the anchor in place.
 */
#include "map/markers/GeolocationMarker.h"

#include "app/config/CapabilitiesConfig.h"
#include "protocol/ui/DensityIcons.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/ui/ScreenDensity.h"

#include <QPainter>

#include <algorithm>

namespace {
QImage builtInIcon(int side)
{
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2.0, side / 2.0);
    // The heading: a wedge pointing right, the way a heading of 90 turns nothing.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x0066CC));
    // One pixel short of the half side keeps the tip inside: for a side of 36, c is 18 and r is
    // 17, so the tip lies at 35.
    const double r = side / 2.0 - 1;
    painter.drawPolygon(QPolygonF{QPointF(c.x() + r, c.y()), QPointF(c.x(), c.y() - r * 0.45),
                                  QPointF(c.x(), c.y() + r * 0.45)});
    // The brush is still set, so this is a filled disc with a white rim over the wedge's base.
    painter.setPen(QPen(Qt::white, std::max(1.0, side / 12.0)));
    painter.drawEllipse(c, r * 0.5, r * 0.5);
    return icon;
}
} // namespace

GeolocationMarker::GeolocationMarker(QGraphicsItem* parent)
    : ResultDisplayMarker(DEFAULT_SIZE, DEFAULT_SIZE, parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    const QString url = CapabilitiesConfig::geolocationIcon;
    if (!url.isEmpty()) {
        m_iconUrl = url;
        const QSizeF size = sizeFromUrl(url, QSizeF(DEFAULT_SIZE, DEFAULT_SIZE));
        resize(size.width(), size.height());
        m_loader = new ImageLoader(this);
        // The callback holds a bare pointer to the marker, so it must not run once the marker is
        // gone.
        m_loader->load(url, [this](const QImage& image) { setPicture(image); });
    } else {
        const int density = ScreenDensity::current();
        const int side = density == ScreenDensity::DPI_320 ? DEFAULT_SIZE_320 : DEFAULT_SIZE;
        // Needed even when the side equals DEFAULT_SIZE, as this call also sets the transform
        // origin.
        resize(side, side);
        setPicture(builtInIcon(DensityIcons::sizeForDensity(density)));
    }
}

GeolocationMarker::~GeolocationMarker() = default;

QSizeF GeolocationMarker::sizeFromUrl(const QString& url, QSizeF size)
{
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return size;
    const QStringList pairs = url.mid(mark + 1).split(QLatin1Char('&'));
    for (const QString& pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char('='));
        // "width" and "width=" are both skipped and leave the size as it was.
        if (parts.size() < 2 || parts.at(1).isEmpty())
            continue;
        bool ok = false;
        const int value = parts.at(1).toInt(&ok);
        if (!ok)
            continue;
        // A size from outside text: a bad one must not make a huge or empty item.
        const int side = std::clamp(value, MIN_ICON_SIZE, MAX_ICON_SIZE);
        const QString& key = parts.at(0);
        if (key == QLatin1String("width")) {
            size.setWidth(side);
        } else if (key == QLatin1String("height")) {
            size.setHeight(side);
        } else if (key == QLatin1String("size")) {
            // Replaces both sides and stops: "width=20&size=40&height=10" gives 40 by 40.
            size = QSizeF(side, side);
            break;
        }
    }
    return size;
}

void GeolocationMarker::resize(double width, double height)
{
    ResultDisplayMarker::resize(width, height);
    setTransformOriginPoint(width / 2, height / 2);
}
