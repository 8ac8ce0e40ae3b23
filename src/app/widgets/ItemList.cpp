/*
 * Builds one row for each data entry, and replaces all rows whenever the data or the factory
 * changes, so a row pointer is not valid after either call.
 */
#include "app/widgets/ItemList.h"

#include "app/widgets/IconItemRenderer.h"

#include <QScroller>
#include <QVBoxLayout>

ItemList::ItemList(QWidget* parent) : QScrollArea(parent), m_content(new QWidget), m_layout(new QVBoxLayout(m_content))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The trailing stretch takes up spare height, which keeps the rows of a short list at the top.
    m_layout->addStretch(1);
    setWidget(m_content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A finger drags the list; a tap still reaches its row.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    m_factory = [] { return new IconItemRenderer; };
}

void ItemList::setRowFactory(RowFactory factory)
{
    m_factory = std::move(factory);
    rebuild();
}

void ItemList::setDataProvider(const QVariantList& data)
{
    m_data = data;
    rebuild();
}

void ItemList::rebuild()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const QVariant& entry : m_data) {
        IconItemRenderer* row = m_factory();
        row->setOwner(this);
        row->setData(entry);
        // count() - 1 is the index of the stretch: with two rows count() is 3, so the next row
        // goes in at 2, just above the stretch.
        m_layout->insertWidget(m_layout->count() - 1, row);
        m_rows.append(row);
    }
}
