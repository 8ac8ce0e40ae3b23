/*
 * Joins search name and text: "A" and "par" give "A__@@__par".
 */
#include "search/search/MultiSuggestCacheManager.h"

QString MultiSuggestCacheManager::getCacheId(const QString& searchName, const QString& text)
{
    return searchName + CACHE_SEPARATOR + text;
}
