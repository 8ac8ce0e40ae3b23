/*
 * Draws the file-kind icons in code instead of loading image files. The table in looks() decides
 * which sources count as assets and how each one looks; image() draws an icon at its first request
 * and returns the kept copy afterwards. A new kind needs only a new table entry.
 */
#include "plugins/multimedia/MultimediaBrowserAssets.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainter>

namespace {

struct AssetLook {
    QString label;
    QColor colour;
};

QImage drawIcon(const AssetLook& look)
{
    // The coordinates below are absolute and fit this size, so changing it alone does not scale
    // the icon.
    constexpr int size = 128;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting; the area around the
    // sheet stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A sheet with a folded corner, and the kind written across it.
    QPolygonF sheet;
    sheet << QPointF(24, 8) << QPointF(84, 8) << QPointF(108, 32) << QPointF(108, 120) << QPointF(24, 120);
    painter.setPen(QPen(look.colour.darker(130), 3));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet);
    painter.setBrush(look.colour);
    painter.drawRect(QRectF(24, 70, 84, 32));
    QFont font;
    font.setBold(true);
    // Sized in pixels, so the label fits the 32-pixel band whatever the screen's DPI.
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(24, 70, 84, 32), Qt::AlignCenter, look.label);
    return image;
}

const QHash<QString, AssetLook>& looks()
{
    static const QHash<QString, AssetLook> table{
        {MultimediaBrowserAssets::DOC_FILE, {QStringLiteral("DOC"), QColor(0x2b, 0x57, 0x9a)}},
        {MultimediaBrowserAssets::XLS_FILE, {QStringLiteral("XLS"), QColor(0x21, 0x73, 0x46)}},
        {MultimediaBrowserAssets::PDF_FILE, {QStringLiteral("PDF"), QColor(0xc0, 0x39, 0x2b)}},
        {MultimediaBrowserAssets::VIDEO_FILE, {QStringLiteral("VIDEO"), QColor(0x6c, 0x34, 0x83)}},
        {MultimediaBrowserAssets::UNKNOWN_FILE, {QStringLiteral("?"), QColor(0x7f, 0x8c, 0x8d)}},
    };
    return table;
}

} // namespace

bool MultimediaBrowserAssets::isAsset(const QString& source)
{
    return looks().contains(source);
}

// An unknown source gives a null image and is not cached. The cache has no lock, so calls belong
// on one thread, and drawing the label needs a QGuiApplication.
QImage MultimediaBrowserAssets::image(const QString& source)
{
    static QHash<QString, QImage> drawn;
    const auto look = looks().constFind(source);
    if (look == looks().constEnd())
        return {};
    auto found = drawn.find(source);
    if (found == drawn.end())
        found = drawn.insert(source, drawIcon(*look));
    return *found;
}
