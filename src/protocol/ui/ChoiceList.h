#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QListWidget>
#include <QVariant>

#include <functional>

class IconItemRendererArrowAS;

// The list of the anchored pop-ups: items of any kind shown by a label
// function, rows drawn with an arrow, room asked for a given number of rows,
// and a ListChangeEvent::CHANGE dispatched on the list for every tap on a row.
class ChoiceList : public QListWidget, public EventDispatcher {
    Q_OBJECT
public:
    using LabelFunction = std::function<QString(const QVariant&)>;

    explicit ChoiceList(QWidget* parent = nullptr);

    // Replaces the items (an empty list empties it) and clears the selection.
    void setItems(const QVariantList& items);
    const QVariantList& items() const { return m_items; }
    void setLabelFunction(LabelFunction function);
    // The row text of an item: the label function's, else the default.
    QString itemLabel(const QVariant& item) const;
    // A text shows itself; a map or an object shows its "label".
    static QString defaultLabel(const QVariant& item);

    // Rows the list asks room for; -1 fills the height it is given.
    void setRequestedRowCount(int rows);
    int requestedRowCount() const { return m_requestedRows; }
    int rowHeight() const;

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    // Selects the item when it is one of the items; its index, or -1.
    int setSelectedItem(const QVariant& item);
    int indexOfItem(const QVariant& item) const;
    void scrollToRow(int row);
    // True when the whole row lies in the visible part of the list.
    bool isRowVisible(int row) const;

private:
    void onRowClicked(const QModelIndex& index);

    QVariantList m_items;
    LabelFunction m_labelFunction;
    IconItemRendererArrowAS* m_renderer;
    int m_requestedRows = -1;
    int m_selectedIndex = -1;
};
