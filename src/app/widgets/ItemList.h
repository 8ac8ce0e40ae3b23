#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QScrollArea>
#include <QVariant>

#include <functional>

class IconItemRenderer;
class QVBoxLayout;

// A scrolling list of rows, one per entry of its data, each made by the
// list's row factory. Rows dispatch their clicks on the list.
class ItemList : public QScrollArea, public EventDispatcher {
    Q_OBJECT
public:
    using RowFactory = std::function<IconItemRenderer*()>;

    explicit ItemList(QWidget* parent = nullptr);

    void setRowFactory(RowFactory factory);
    const QVariantList& dataProvider() const { return m_data; }
    // Replaces every row.
    void setDataProvider(const QVariantList& data);

    int rowCount() const { return int(m_rows.size()); }
    IconItemRenderer* row(int index) const { return m_rows.value(index); }

private:
    void rebuild();

    RowFactory m_factory;
    QVariantList m_data;
    QList<IconItemRenderer*> m_rows;
    QWidget* m_content;
    QVBoxLayout* m_layout;
};
