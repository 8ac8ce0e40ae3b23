#pragma once

#include <QString>
#include <QVariant>

// One row of the search field's suggestions: a block header (not enabled,
// naming the search the block comes from) or a suggestion of that search.
class MultiSuggestResult {
public:
    MultiSuggestResult() = default;
    MultiSuggestResult(const QString& label, bool enabled, const QString& searchName = QString(),
                       const QVariant& data = QVariant())
        : label(label), searchName(searchName), enabled(enabled), data(data)
    {
    }

    // What the row shows.
    QString label;
    // The search the row belongs to.
    QString searchName;
    // False for a block header.
    bool enabled = true;
    // What the suggestion engine needs to run the search again.
    QVariant data;
};
