/*
 * Builds the two kinds of suggestion row, block header and suggested value, and picks the text a
 * row shows by falling back to another field when one is empty.
 */
#include "map/search/MultiSuggestResult.h"

MultiSuggestResult MultiSuggestResult::header(const QString& searchName)
{
    MultiSuggestResult row;
    row.enabled = false;
    row.searchName = searchName;
    return row;
}

MultiSuggestResult MultiSuggestResult::suggestion(const QString& searchName, const QString& value,
                                                  const QString& display, const QString& searchedText)
{
    MultiSuggestResult row;
    row.searchName = searchName;
    row.value = value;
    row.m_display = display;
    row.searchedText = searchedText;
    return row;
}

QString MultiSuggestResult::display() const
{
    if (!m_display.isEmpty())
        return m_display;
    if (!value.isEmpty())
        return value;
    return searchName;
}

// Skips the stored display text, which display() would put first.
QString MultiSuggestResult::htmlText() const
{
    return value.isEmpty() ? searchName : value;
}
