/*
 * Turns an entry, either a MenuItem or a map, into the look of a row. setData first follows the
 * entry, then sets decorator, padding and colour, then lets the base class fill in the texts, and
 * loads the icon last. A property change on a followed MenuItem runs setData again with the row's
 * stored data, so each step must bear being repeated for the same entry.
 */
#include "app/widgets/CheckItemRenderer.h"

#include "app/menu/MenuItem.h"
#include "app/widgets/SyncBitmapImage.h"
#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/ui/ScreenDensity.h"
#include "protocol/util/XMLUtils.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Empty text gives an invalid colour. Otherwise only the low 24 bits of the number count, so
// 0xFF2F86D6 becomes an opaque 0x2F86D6.
QColor colourOf(const QString& text)
{
    return text.isEmpty() ? QColor() : QColor::fromRgb(XMLUtils::toUInt32(text) & 0xFFFFFF);
}

QPixmap blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void drawTick(QPainter& painter, const QRectF& box, const QColor& colour, double width)
{
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.76);
    tick.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.26);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

} // namespace

CheckItemRenderer::CheckItemRenderer(QWidget* parent) : IconItemRenderer(parent), m_icon(new SyncBitmapImage)
{
    // setIconDisplay makes the image a child of this row, so the destructor has no need to delete
    // it.
    setIconDisplay(m_icon);
    setFieldReader(&MenuItem::fieldText);
    setRowMinHeight(rowHeight(ScreenDensity::current()));
}

CheckItemRenderer::~CheckItemRenderer()
{
    // m_followed is a plain pointer and may outlive its entry. The guard turns null when the entry
    // is deleted, so it must be tested before the pointer is used.
    if (m_followed && m_followedGuard)
        m_followed->removeEventListener(PropertyChangeEvent::PROPERTY_CHANGE, m_followId);
}

int CheckItemRenderer::decoratorSize(int density)
{
    if (density == ScreenDensity::DPI_320)
        return 48;
    if (density == ScreenDensity::DPI_240)
        return 32;
    return 16;
}

int CheckItemRenderer::rowHeight(int density)
{
    if (density == ScreenDensity::DPI_320)
        return 100;
    if (density == ScreenDensity::DPI_240)
        return 90;
    return 70;
}

QPixmap CheckItemRenderer::checkMark(int size)
{
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawTick(painter, QRectF(0, 0, size, size), QColor(0x2E8B3A), qMax(2.0, size / 8.0));
    return pixmap;
}

QPixmap CheckItemRenderer::listCheckSelected(int size)
{
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset leaves room for the outer half of the outline: at size 32 the pen is 2
    // wide and just reaches the edge of the pixmap.
    const QRectF box(1, 1, size - 2, size - 2);
    painter.setPen(QPen(QColor(0x1F6FB2), qMax(1.0, size / 16.0)));
    painter.setBrush(QColor(0x2F86D6));
    painter.drawRoundedRect(box, size / 6.0, size / 6.0);
    drawTick(painter, box, Qt::white, qMax(2.0, size / 9.0));
    return pixmap;
}

QPixmap CheckItemRenderer::listCheckUnselected(int size)
{
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8A9090), qMax(1.0, size / 16.0)));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    return pixmap;
}

// A map without that key gives an invalid value, which reads as false or as empty text.
QVariant CheckItemRenderer::entryField(const QVariant& data, const QString& field)
{
    if (const MenuItemPtr item = MenuItem::fromVariant(data))
        return item->property(field.toUtf8().constData());
    return data.toMap().value(field);
}

void CheckItemRenderer::setData(const QVariant& data)
{
    follow(data);
    applyLook(data);
    IconItemRenderer::setData(data);
    // Other changes of the entry must not load its icon again.
    const QVariant icon = entryField(data, MenuItem::ICON_PATH);
    // An entry without an icon always sets its invalid value, which replaces the icon of the entry
    // shown before.
    if (icon != m_icon->source() || !icon.isValid())
        m_icon->setSource(icon);
}

void CheckItemRenderer::applyLook(const QVariant& data)
{
    const int density = ScreenDensity::current();
    if (data.isValid()) {
        const bool toggled = entryField(data, MenuItem::TOGGLED).toBool();
        const int size = decoratorSize(density);
        if (toggled)
            setDecorator(m_isCheckList ? listCheckSelected(size) : checkMark(size));
        else
            setDecorator(m_isCheckList ? listCheckUnselected(size) : QPixmap());
    }
    // Paddings are given for 160 dpi and scaled: at 320 dpi the factor is 2, so a parent row gets
    // 10 pixels and a child row 40.
    const double factor = density / double(ScreenDensity::DPI_160);
    const bool parentRow = entryField(data, QStringLiteral("hasChildren")).toBool();
    if (USE_TEXT_DECORATION)
        setLabelUnderlined(parentRow);
    setLeftPadding(qRound((parentRow ? PARENT_PADDING : CHILD_PADDING) * factor));
    const QString& colour = parentRow ? HIERARCHY_1_BG_COLOR : HIERARCHY_2_BG_COLOR;
    if (!colour.isEmpty())
        setRowColor(colourOf(colour));
}

void CheckItemRenderer::follow(const QVariant& data)
{
    const MenuItemPtr item = MenuItem::fromVariant(data);
    // The same living entry keeps its listener, so a setData made from within that listener does
    // not remove and add it during the dispatch. The guard also matters here: a new entry could
    // lie at the address of a deleted one.
    if (m_followed == item.get() && m_followedGuard)
        return;
    if (m_followed && m_followedGuard)
        m_followed->removeEventListener(PropertyChangeEvent::PROPERTY_CHANGE, m_followId);
    m_followed = item.get();
    m_followedGuard = item.get();
    // A map or a null value has no events to follow; the old listener is already gone by now.
    if (!item)
        return;
    // The row re-reads its entry rather than holding it alive.
    m_followId = item->addEventListener(PropertyChangeEvent::PROPERTY_CHANGE, this, [this](Event&) {
        setData(IconItemRenderer::data());
    });
}
