#pragma once

#include "app/shell/View.h"
#include "search/search/POIDistinctFilter.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

class BackButton;
class ItemList;
class POIPersistor;
class ProxSearchManager;

// "Filtrage": the distinct values of one column of a search's stored points
// of interest, as a check list. The checked values become the value filter of
// the search and of its distinct-value group, and the proximity searches are
// read again with it.
class POIDistinctFilterView : public View {
    Q_OBJECT
public:
    static inline const QString FILTER_VIEW_NAME = QStringLiteral("Filtrage");

    // Store table name -> values checked for it, in the order they were
    // checked; kept for the whole run.
    static inline QHash<QString, QStringList> memory;

    POIDistinctFilterView(QList<POIDistinctFilterPtr> dp, POIPersistor* persistor, QString field,
                          ProxSearchManager* proxSearchManager, QWidget* parent = nullptr);
    ~POIDistinctFilterView() override;

    ItemList* mainList() const { return m_mainList; }
    BackButton* backButton() const { return m_backButton; }
    const QList<POIDistinctFilterPtr>& dp() const { return m_dp; }
    const QString& field() const { return m_field; }

    // The row at `index` became the selected one.
    void onSelectionChange(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember(const POIDistinctFilter& value);
    void applyFilter();

    QList<POIDistinctFilterPtr> m_dp;
    QPointer<POIPersistor> m_persistor;
    QString m_field;
    QPointer<ProxSearchManager> m_proxSearchManager;
    ItemList* m_mainList;
    BackButton* m_backButton;
    int m_selectedIndex = -1;
};
