/*
 * Reads the scale data, limits its numbers and hands over to the virtual paint(), which prepares
 * what is shown. A drawn style calls beginDrawing, fills the surface, replaces its labels and
 * finishes with endDrawing, which places the result. The paint overload taking a QPainter is
 * separate: Qt calls it to replay the stored surface.
 */
#include "layers/overlays/NotStaticScaleBase.h"

#include "layers/images/NotStaticImage.h"
#include "layers/overlays/TextOutlines.h"
#include "protocol/log/DebugLogger.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {
// A number at the start of the text cut to a whole number; none gives 0.
double leadingNumber(const char* text)
{
    const QString trimmed = QString::fromUtf8(text).trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value) ? std::trunc(value) : 0;
}
}

NotStaticScaleBase::NotStaticScaleBase(MapContainer* container, QGraphicsItem* parent)
    : PositionnedComponent(container, parent)
{
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

NotStaticScaleBase::~NotStaticScaleBase() = default;

void NotStaticScaleBase::setXMLData(const pugi::xml_node& echelle)
{
    if (!echelle)
        return;
    m_textScale = QString::fromUtf8(echelle.child("TEXT").child_value());
    const QString position = QString::fromUtf8(echelle.child("SCALEPOSITION").child_value());
    // An empty or absent position keeps the current corner.
    if (!position.isEmpty())
        corner = position == QLatin1String("1") ? BOTTOMRIGHT : BOTTOMLEFT;
    // A bar longer than the view cannot be read, and would be cached as a bitmap that long.
    const double longest = getMapContainer() ? getMapContainer()->mapWidth() : MAX_BAR_WIDTH;
    const double width = leadingNumber(echelle.child("WIDTH").child_value());
    if (width > longest)
        DebugLogger::warn(QStringLiteral("Longueur d'échelle hors de la carte, ramenée à sa largeur: ")
                              + QString::number(width),
                          this, "setXMLData");
    // On a map 800 wide, 5000 becomes 800 and -5 becomes 0.
    m_compWidth = int(std::clamp(width, 0.0, longest));
    const double scale = leadingNumber(echelle.child("SCALEVALUE").child_value());
    // Clamped while still a double, since converting an out-of-range double to uint is undefined.
    m_scaleValue = uint(std::clamp(scale, 0.0, double(std::numeric_limits<uint>::max())));
    paint();
}

NotStaticImage* NotStaticScaleBase::getNotStaticImage(const QString&)
{
    if (!m_notStaticImage) {
        m_notStaticImage = new NotStaticImage(this);
        // The picture's size is known once it has loaded, so placement waits for that event.
        m_notStaticImage->addEventListener(NotStaticImage::IMAGE_LOADED, [this](Event&) { positionComponent(); });
    }
    return m_notStaticImage;
}

void NotStaticScaleBase::paint()
{
    if (!m_urlImage.isEmpty())
        getNotStaticImage(m_urlImage)->load({m_urlImage});
}

void NotStaticScaleBase::removeLabels()
{
    for (TextOutlines* label : std::as_const(m_labels))
        delete label;
    m_labels.clear();
}

TextOutlines* NotStaticScaleBase::addLabel(const QString& text, int size, double x, double y)
{
    auto* label = new TextOutlines(text, size, this);
    label->setPos(x, y);
    m_labels.append(label);
    return label;
}

DrawingSurface& NotStaticScaleBase::beginDrawing()
{
    // Qt needs this call before the bounds change, and boundingRect is read from the surface
    // cleared next.
    prepareGeometryChange();
    m_surface.clear();
    return m_surface;
}

void NotStaticScaleBase::endDrawing()
{
    prepareGeometryChange();
    // Makes Qt redraw the cached bitmap.
    update();
    positionComponent();
}

void NotStaticScaleBase::strokeWithWhiteEdge(const std::function<void(DrawingSurface&)>& path)
{
    // The path runs twice, so it must give the same lines each time. White shows 1 pixel on either
    // side of the black.
    m_surface.lineStyle(4, 0xFFFFFF);
    path(m_surface);
    m_surface.lineStyle(2, 0x000000);
    path(m_surface);
}

QRectF NotStaticScaleBase::boundingRect() const
{
    return m_surface.isEmpty() ? QRectF() : m_surface.boundingRect();
}

void NotStaticScaleBase::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    m_surface.replay(painter);
}
