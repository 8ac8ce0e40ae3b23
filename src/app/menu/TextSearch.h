#pragma once

#include "app/menu/MenuItem.h"

#include <QVariantList>

// One text search of the suggestions.
class TextSearch : public MenuItem {
    Q_OBJECT
    Q_PROPERTY(QString filterName READ filterName WRITE setFilterName)
public:
    static inline const QString FILTER_NAME = QStringLiteral("filterName");
    static inline const QString RESULTS = QStringLiteral("results");

    // Neither switched on nor filtered.
    explicit TextSearch(QObject* parent = nullptr);
    // Switched on, filtered by its SUGGESTFILTER; without a filter name it is
    // logged and keeps none.
    explicit TextSearch(const pugi::xml_node& item, QObject* parent = nullptr);

    // The suggestion filter sent with suggestion and search requests; none when unknown.
    const QString& filterName() const { return m_filterName; }
    void setFilterName(const QString& filterName);
    // The results of this search.
    const QVariantList& results() const { return m_results; }
    void setResults(const QVariantList& results);

private:
    QString m_filterName;
    QVariantList m_results;
};
