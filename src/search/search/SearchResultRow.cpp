/*
 * Shows one search result in a list row and turns a tap into an event for the owning list.
 */
#include "search/search/SearchResultRow.h"

#include "app/widgets/AppIcons.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"
#include "protocol/model/SearchResultModel.h"

SearchResultRow::SearchResultRow(bool showDistance, QWidget* parent)
    : IconItemRenderer(parent), m_showDistance(showDistance)
{
    // Runs for each field shown; data holding no result gives an empty text.
    setFieldReader([this](const QVariant& data, const QString& field) {
        const SearchResultModelPtr result = data.value<SearchResultModelPtr>();
        if (!result)
            return QString();
        if (field == SearchResultModel::VALUE)
            return result->value();
        // The distance goes before the name only: 120 and "Mairie" read "120m - Mairie".
        if (m_showDistance)
            return QString::number(result->distance()) + DISTANCE_SEPARATOR + result->name();
        return result->name();
    });
    setLabelField(SearchResultModel::NAME);
    setMessageField(SearchResultModel::VALUE);
    setDecorator(AppIcons::nextArrow(AppIcons::currentSize(), QColor(0x3D4545)));
}

void SearchResultRow::clicked(qreal)
{
    // The event goes through the owner, so a row without one ignores the tap.
    if (!owner())
        return;
    ClickableDecoratorEvent event(ClickableDecoratorEvent::ON_CLICK, data(), ClickableDecoratorEvent::MAIN_ZONE);
    owner()->dispatchEvent(event);
}
