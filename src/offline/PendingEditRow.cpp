#include "offline/PendingEditRow.h"

#include "offline/OfflineDataMarkerManager.h"
#include "protocol/ui/ScreenDensity.h"
#include "protocol/util/StringUtils.h"

#include <QPainter>

namespace {

const QColor SELECTED_COLOR(0xCFE3F0);
const QColor ICON_COLOR(0x2F6FA8);

QString dateText(const ModifGeomEdition& item)
{
    return item.date().toString(OfflineDataMarkerManager::DATE_PATTERN);
}

// "3 ajouts", "1 déplacement"; nothing for none.
QString countText(int count, const QString& noun)
{
    if (count <= 0)
        return QString();
    return QString::number(count) + QLatin1Char(' ') + noun + (count > 1 ? QStringLiteral("s") : QString());
}

}

PendingEditRow::PendingEditRow(TapHandler onTap, QWidget* parent)
    : ClickableDecoratorItemRendererAS(parent), m_onTap(std::move(onTap))
{
    setFieldReader([](const QVariant& data, const QString& field) {
        const ModifGeomEditionPtr item = data.value<ModifGeomEditionPtr>();
        if (!item)
            return QString();
        return field == QLatin1String("label") ? labelOf(*item) : messageOf(*item);
    });
    setMessageField(QStringLiteral("message"));
}

void PendingEditRow::setData(const QVariant& data)
{
    const ModifGeomEditionPtr entry = data.value<ModifGeomEditionPtr>();
    setDecorator(entry && isAttributeEdit(*entry)
                     ? informationIcon(informationIconSize(ScreenDensity::current()))
                     : QPixmap());
    ClickableDecoratorItemRendererAS::setData(data);
}

void PendingEditRow::setSelected(bool selected)
{
    m_selected = selected;
    setRowColor(selected ? SELECTED_COLOR : QColor());
}

void PendingEditRow::clicked(qreal x)
{
    if (m_onTap)
        m_onTap(this);
    ClickableDecoratorItemRendererAS::clicked(x);
}

bool PendingEditRow::isAttributeEdit(const ModifGeomEdition& item)
{
    return item.layerName().isEmpty() && !item.isMultimedia();
}

QString PendingEditRow::labelOf(const ModifGeomEdition& item)
{
    if (!item.layerName().isEmpty())
        return QStringLiteral("Sur ") + item.layerName() + QStringLiteral(" le ") + dateText(item);
    if (item.isMultimedia())
        return MULTIMEDIA_LABEL + item.mkey();
    return ATTRIBUTE_EDIT_LABEL;
}

QString PendingEditRow::messageOf(const ModifGeomEdition& item)
{
    const QString since = QStringLiteral("Le ") + dateText(item);
    if (item.layerName().isEmpty())
        return since;
    QStringList parts;
    const QStringList counted = {
        countText(StringUtils::countOf(item.added(), SHAPE_MARK), QStringLiteral("ajout")),
        countText(StringUtils::countOf(item.edited(), SHAPE_MARK), QStringLiteral("déplacement")),
        countText(StringUtils::countOf(item.deleted(), DELETION_MARK), QStringLiteral("suppression")),
    };
    for (const QString& part : counted)
        if (!part.isEmpty())
            parts << part;
    return parts.isEmpty() ? since : parts.join(QStringLiteral(", "));
}

int PendingEditRow::informationIconSize(int densityClass)
{
    if (densityClass >= ScreenDensity::DPI_320)
        return 48;
    if (densityClass >= ScreenDensity::DPI_240)
        return 32;
    return 16;
}

QPixmap PendingEditRow::informationIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ICON_COLOR);
    painter.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    // The letter i: a dot over a stem.
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.29), s * 0.085, s * 0.085);
    painter.drawRoundedRect(QRectF(s * 0.42, s * 0.43, s * 0.16, s * 0.36), s * 0.04, s * 0.04);
    return pixmap;
}
