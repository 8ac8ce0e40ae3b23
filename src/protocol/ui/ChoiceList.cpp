/*
 * Shows a list of variants as text rows and reports taps. Row n stands for m_items[n], and both
 * are replaced together in setItems(). A tap runs from the view's clicked signal through
 * onRowClicked() to a ListChangeEvent; selecting from code dispatches none. The selected index is
 * kept apart from the view's current row, which has already moved when clicked arrives.
 */
#include "protocol/ui/ChoiceList.h"

#include "protocol/ui/IconItemRendererArrowAS.h"
#include "protocol/events/ListChangeEvent.h"

#include <QScroller>

ChoiceList::ChoiceList(QWidget* parent) : QListWidget(parent), m_renderer(new IconItemRendererArrowAS(this))
{
    setItemDelegate(m_renderer);
    // Holds because the renderer gives each row the same height; the view then need not measure
    // them one by one.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: white; }"));
    // A finger drags the list; a mouse keeps its ordinary clicks.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
    connect(this, &QAbstractItemView::clicked, this, &ChoiceList::onRowClicked);
}

void ChoiceList::setItems(const QVariantList& items)
{
    m_items = items;
    // clear() empties the view but does not touch this index.
    m_selectedIndex = -1;
    clear();
    for (const QVariant& item : items)
        addItem(itemLabel(item));
}

void ChoiceList::setLabelFunction(LabelFunction function)
{
    m_labelFunction = std::move(function);
    // Relabels the rows in place, so the selection stays.
    for (int row = 0; row < count() && row < m_items.size(); ++row)
        this->item(row)->setText(itemLabel(m_items.at(row)));
}

QString ChoiceList::itemLabel(const QVariant& item) const
{
    return m_labelFunction ? m_labelFunction(item) : defaultLabel(item);
}

QString ChoiceList::defaultLabel(const QVariant& item)
{
    // Maps and hashes need their own branches because QVariant::toString() gives an empty string
    // for them; a map with label "Paris" shows "Paris".
    if (item.metaType() == QMetaType::fromType<QVariantMap>())
        return item.toMap().value(QStringLiteral("label")).toString();
    if (item.metaType() == QMetaType::fromType<QVariantHash>())
        return item.toHash().value(QStringLiteral("label")).toString();
    if (item.metaType().flags() & QMetaType::PointerToQObject) {
        const QObject* object = item.value<QObject*>();
        return object ? object->property("label").toString() : QString();
    }
    return item.toString();
}

void ChoiceList::setRequestedRowCount(int rows)
{
    m_requestedRows = rows;
    // A negative count also lifts the fixed height left by an earlier call.
    if (rows < 0) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        // Three rows of 48 pixels without a frame make 144; a frame would add its width above and
        // below.
        setFixedHeight(rows * rowHeight() + 2 * frameWidth());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

int ChoiceList::rowHeight() const
{
    return m_renderer->rowHeight();
}

void ChoiceList::setSelectedIndex(int index)
{
    // An index out of range becomes -1, which also clears the view's current row.
    m_selectedIndex = (index >= 0 && index < count()) ? index : -1;
    setCurrentRow(m_selectedIndex);
}

int ChoiceList::indexOfItem(const QVariant& item) const
{
    // Compares by value, so among equal items the first one is found.
    return m_items.indexOf(item);
}

int ChoiceList::setSelectedItem(const QVariant& item)
{
    // An item that is not in the list gives -1 and so clears the selection.
    const int index = indexOfItem(item);
    setSelectedIndex(index);
    return index;
}

void ChoiceList::scrollToRow(int row)
{
    if (row >= 0 && row < count())
        scrollToItem(this->item(row), QAbstractItemView::EnsureVisible);
}

bool ChoiceList::isRowVisible(int row) const
{
    if (row < 0 || row >= count())
        return false;
    const QRect rowRect = visualItemRect(this->item(row));
    // Both rectangles are in viewport coordinates; a row cut off at an edge does not count.
    return !rowRect.isEmpty() && viewport()->rect().contains(rowRect);
}

void ChoiceList::onRowClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Kept before it is overwritten, because the event carries the old and the new index.
    const int previous = m_selectedIndex;
    m_selectedIndex = index.row();
    // Every tap is a pick, the selected row's too.
    ListChangeEvent event(ListChangeEvent::CHANGE, previous, index.row());
    dispatchEvent(event);
}
