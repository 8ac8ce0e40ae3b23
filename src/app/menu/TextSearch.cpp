/*
 * Builds a text search from its XML element and reports changes to its filter and results.
 */
#include "app/menu/TextSearch.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/XMLUtils.h"

TextSearch::TextSearch(QObject* parent) : MenuItem(parent) {}

TextSearch::TextSearch(const pugi::xml_node& item, QObject* parent) : MenuItem(item, parent)
{
    setToggled(true);
    const QString filter = XMLUtils::textContent(item.child("SUGGESTFILTER"));
    if (filter.isEmpty()) {
        DebugLogger::warn(QStringLiteral("Impossible d'ajouter la recherche ") + label()
                              + QStringLiteral(", impossible de récupérer le nom du filtre"),
                          LogOrigin(this));
        // The filter name stays empty, which is how PlanInteractifManagerBase recognises the entry
        // as invalid and drops it.
        return;
    }
    setFilterName(filter);
}

void TextSearch::setFilterName(const QString& filterName)
{
    change(FILTER_NAME, m_filterName, filterName);
}

void TextSearch::setResults(const QVariantList& results)
{
    m_results = results;
    // Both values are sent empty, so listeners must read results() for the new list.
    notifyChange(RESULTS, QVariant(), QVariant());
}
