#pragma once

#include "protocol/model/SearchResultModel.h"

#include <QString>

// One row of the search field's suggestions: a block header (not enabled,
// naming the search the block comes from) or a suggested value of that search.
class MultiSuggestResult {
public:
    MultiSuggestResult() = default;

    // The first row of a search's block.
    static MultiSuggestResult header(const QString& searchName);
    // A value the server suggested for `searchedText`.
    static MultiSuggestResult suggestion(const QString& searchName, const QString& value, const QString& display,
                                         const QString& searchedText);

    // The stored point of interest behind an offline row; none otherwise.
    SearchResultModelPtr srm;
    // False for a block header.
    bool enabled = true;
    QString searchName;
    // What a search for this row sends; none for a header.
    QString value;
    QString display2;
    // The typed text the row answers; empty for offline rows.
    QString searchedText;

    // The stored display text when not empty, else the value, else the search
    // name (so a header shows its search).
    QString display() const;
    void setDisplay(const QString& display) { m_display = display; }
    // The value, or the search name when there is none.
    QString htmlText() const;

private:
    QString m_display;
};
