/*
 * Draws named line icons with QPainter and builds the map screen's buttons from them. draw picks
 * the strokes by name, with coordinates given as fractions of the side, so one description serves
 * different sizes; pixmap supplies the transparent canvas and the pen. The button builders take
 * the side from currentSize and the picture from pixmap, and buttonColumn stacks finished buttons
 * in a holder. The picture is rasterised when the button is built, so a later change of density
 * does not alter it.
 */
#include "map/view/MapViewIcons.h"

#include "app/widgets/AppIcons.h"

#include <QPainter>
#include <QPushButton>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

void magnifier(QPainter& p, qreal s)
{
    p.drawEllipse(QRectF(s * 0.18, s * 0.18, s * 0.46, s * 0.46));
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.82, s * 0.82));
}

// The outline starts at the tip, 0.3 * s * scale below y, and runs to the head's lower left at 210
// degrees. Qt counts angles counter-clockwise, so the sweep of -240 goes clockwise over the top to
// -30 degrees, the lower right, and closing the path returns to the tip. For s = 100, y = 42 and
// scale 1.2 the tip is at 78 and the head's top at 6.
void pin(QPainter& p, qreal s, qreal x, qreal y, qreal scale)
{
    QPainterPath path;
    path.moveTo(x, y + s * 0.3 * scale);
    path.arcTo(QRectF(x - s * 0.2 * scale, y - s * 0.3 * scale, s * 0.4 * scale, s * 0.4 * scale), 210, -240);
    path.closeSubpath();
    p.drawPath(path);
}

// Each tick runs from half the radius to one and a half, so it crosses the ring and leaves the
// centre open for a dot.
void crosshair(QPainter& p, qreal s, qreal cx, qreal cy, qreal r)
{
    p.drawEllipse(QPointF(cx, cy), r, r);
    p.drawLine(QPointF(cx, cy - r * 1.5), QPointF(cx, cy - r * 0.5));
    p.drawLine(QPointF(cx, cy + r * 0.5), QPointF(cx, cy + r * 1.5));
    p.drawLine(QPointF(cx - r * 1.5, cy), QPointF(cx - r * 0.5, cy));
    p.drawLine(QPointF(cx + r * 0.5, cy), QPointF(cx + r * 1.5, cy));
    Q_UNUSED(s);
}

void draw(const QString& name, QPainter& p, qreal s, const QColor& color)
{
    if (name == QLatin1String("zoom")) {
        magnifier(p, s);
    } else if (name == QLatin1String("layers_1")) {
        for (int i = 0; i < 3; ++i) {
            // Centres fall at 0.3, 0.47 and 0.64 of the side; with a half-height of 0.12,
            // neighbouring sheets overlap by 0.07.
            const qreal y = s * (0.3 + 0.17 * i);
            QPainterPath layer;
            layer.moveTo(s * 0.5, y - s * 0.12);
            layer.lineTo(s * 0.85, y);
            layer.lineTo(s * 0.5, y + s * 0.12);
            layer.lineTo(s * 0.15, y);
            layer.closeSubpath();
            p.drawPath(layer);
        }
    } else if (name == QLatin1String("pin_map")) {
        pin(p, s, s * 0.5, s * 0.42, 1.2);
        p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.85));
    } else if (name == QLatin1String("cog")) {
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.14, s * 0.14);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.28, s * 0.28);
        for (int i = 0; i < 8; ++i) {
            // save and restore keep each turn separate; otherwise shifts and angles would add up
            // from tooth to tooth.
            p.save();
            p.translate(s * 0.5, s * 0.5);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, s * 0.28), QPointF(0, s * 0.4));
            p.restore();
        }
    } else if (name == QLatin1String("checkmark")) {
        QPainterPath tick;
        tick.moveTo(s * 0.18, s * 0.52);
        tick.lineTo(s * 0.4, s * 0.74);
        tick.lineTo(s * 0.82, s * 0.28);
        p.drawPath(tick);
    } else if (name == QLatin1String("cancel")) {
        p.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
        p.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
    } else if (name == QLatin1String("zoom_minus") || name == QLatin1String("zoom_plus")) {
        p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
        if (name == QLatin1String("zoom_plus"))
            p.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.8));
    } else if (name == QLatin1String("zoom_position")) {
        crosshair(p, s, s * 0.5, s * 0.5, s * 0.2);
        // Set after the crosshair so that only the dot is filled and the ring stays an outline.
        p.setBrush(color);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.05, s * 0.05);
    } else if (name == QLatin1String("zoom_search_result")) {
        pin(p, s, s * 0.5, s * 0.45, 1.3);
    } else if (name == QLatin1String("zoom_search_result_position")) {
        pin(p, s, s * 0.32, s * 0.42, 0.9);
        crosshair(p, s, s * 0.7, s * 0.66, s * 0.11);
    } else if (name == QLatin1String("arrow_two_head")) {
        p.drawLine(QPointF(s * 0.15, s * 0.5), QPointF(s * 0.85, s * 0.5));
        p.drawLine(QPointF(s * 0.15, s * 0.5), QPointF(s * 0.3, s * 0.35));
        p.drawLine(QPointF(s * 0.15, s * 0.5), QPointF(s * 0.3, s * 0.65));
        p.drawLine(QPointF(s * 0.85, s * 0.5), QPointF(s * 0.7, s * 0.35));
        p.drawLine(QPointF(s * 0.85, s * 0.5), QPointF(s * 0.7, s * 0.65));
    }
}

} // namespace

QPixmap MapViewIcons::pixmap(const QString& name, int size, const QColor& color)
{
    // The list rows already draw these two.
    if (name == QLatin1String("pencil"))
        return AppIcons::pencil(size, color);
    if (name == QLatin1String("trash"))
        return AppIcons::trash(size, color);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A twelfth of the side but at least 2 pixels: 48 gives 4, 20 gives 2. Dividing by 12.0 keeps
    // the fraction.
    painter.setPen(QPen(color, qMax(2.0, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A name that draw does not know leaves the pixmap fully transparent.
    draw(name, painter, size, color);
    return pixmap;
}

QIcon MapViewIcons::icon(const QString& name, const QColor& color)
{
    return QIcon(pixmap(name, currentSize(), color));
}

int MapViewIcons::currentSize()
{
    return AppIcons::currentSize();
}

QPushButton* MapViewIcons::iconButton(const QString& name, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon(name));
    const int side = currentSize();
    button->setIconSize(QSize(side, side));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* MapViewIcons::mapButton(const QString& name, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    const int side = currentSize();
    button->setIcon(QIcon(pixmap(name, side, QColor(0x292F2F))));
    button->setIconSize(QSize(side, side));
    button->setFixedSize(side + 20, side + 20);
    button->setFocusPolicy(Qt::NoFocus);
    // Half of the fixed side turns the square into a disc: an icon of 48 gives a button of 68 and
    // a radius of 34.
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,220); border: 1px solid #888;"
                                         " border-radius: %1px; }")
                              .arg((side + 20) / 2));
    return button;
}

QWidget* MapViewIcons::buttonColumn(const QString& objectName, const QList<QPushButton*>& buttons, QWidget* parent)
{
    auto* group = new QWidget(parent);
    group->setObjectName(objectName);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QPushButton* button : buttons) {
        // The column takes the buttons over, so they are deleted with it; the list must hold no
        // null entry, and its order runs top to bottom.
        button->setParent(group);
        layout->addWidget(button);
    }
    // Sizes the holder to its layout here, as the parent may have no layout to do it.
    group->adjustSize();
    return group;
}
