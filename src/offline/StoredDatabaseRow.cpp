/*
 * Draws one stored database in a list and redraws it when its details change, listening to one row
 * at a time, the one in m_row.
 */
#include "offline/StoredDatabaseRow.h"

#include "app/widgets/AppIcons.h"

StoredDatabaseRow::StoredDatabaseRow(QWidget* parent)
    : ClickableDecoratorItemRendererAS(parent)
{
    setFieldReader([](const QVariant& data, const QString& field) {
        const InfoStoredDataPtr row = data.value<InfoStoredDataPtr>();
        if (!row)
            return QString();
        return field == QLatin1String("label") ? row->label : row->details();
    });
    setMessageField(QStringLiteral("details"));
    setDecorator(AppIcons::trash(TRASH_SIZE));
}

StoredDatabaseRow::~StoredDatabaseRow()
{
    if (m_row)
        m_row->removeEventListenersOf(this);
}

void StoredDatabaseRow::setData(const QVariant& data)
{
    // The old row is let go before m_row changes, since it may outlive this renderer's use of it.
    if (m_row)
        m_row->removeEventListenersOf(this);
    m_row = data.value<InfoStoredDataPtr>();
    if (m_row)
        m_row->addEventListener(InfoStoredData::DETAILS_CHANGED, this, &StoredDatabaseRow::onDetailsChanged);
    ClickableDecoratorItemRendererAS::setData(data);
}

void StoredDatabaseRow::onDetailsChanged(Event&)
{
    // Calls the base setData, not this class's own, so the listener is not removed and added again
    // while its event is being handled.
    ClickableDecoratorItemRendererAS::setData(data());
}
