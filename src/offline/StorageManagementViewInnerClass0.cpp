/*
 * Shows one stored database in a list row and keeps its text current: setData subscribes to the
 * row's details change, and that event feeds the same data through the base renderer again so the
 * fields are re-read.
 */
#include "offline/StorageManagementViewInnerClass0.h"

#include "app/AppIcons.h"

StorageManagementViewInnerClass0::StorageManagementViewInnerClass0(QWidget* parent)
    : ClickableDecoratorItemRendererAS(parent)
{
    // A null row reads as empty text; any field but "label" yields the details.
    setFieldReader([](const QVariant& data, const QString& field) {
        const InfoStoredDataPtr row = data.value<InfoStoredDataPtr>();
        if (!row)
            return QString();
        return field == QLatin1String("label") ? row->label : row->details();
    });
    setMessageField(QStringLiteral("details"));
    setDecorator(AppIcons::trash(TRASH_SIZE));
}

StorageManagementViewInnerClass0::~StorageManagementViewInnerClass0()
{
    if (m_row)
        m_row->removeEventListenersOf(this);
}

void StorageManagementViewInnerClass0::setData(const QVariant& data)
{
    // Unsubscribe before m_row is replaced, or the previous row would still refresh this renderer.
    if (m_row)
        m_row->removeEventListenersOf(this);
    m_row = data.value<InfoStoredDataPtr>();
    if (m_row)
        m_row->addEventListener(InfoStoredData::DETAILS_CHANGED, this, &StorageManagementViewInnerClass0::onDetailsChanged);
    ClickableDecoratorItemRendererAS::setData(data);
}

void StorageManagementViewInnerClass0::onDetailsChanged(Event&)
{
    ClickableDecoratorItemRendererAS::setData(data());
}
