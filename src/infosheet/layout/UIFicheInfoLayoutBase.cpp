/*
 * Lays a sheet's elements out in a group widget, with rows in one column and tables gathered in
 * another below it, whatever their order in the list. initLayout empties the group, then builds
 * marked helper widgets and places the elements' own widgets inside them. The mark is a dynamic
 * property that tells clearGroup which widgets to delete and which to detach only, so a helper
 * added to the group must carry it.
 */
#include "infosheet/layout/UIFicheInfoLayoutBase.h"

#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/rows/IUIFicheInfoTable.h"
#include "infosheet/layout/StrokeLine.h"
#include "infosheet/layout/UIFicheInfoLayoutOptions.h"
#include "infosheet/rows/UIFicheInfoRowBase.h"

#include <QBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace {

QWidget* markedWidget(const QString& name = QString())
{
    auto* widget = new QWidget;
    widget->setProperty(UIFicheInfoLayoutBase::LAYOUT_PART_PROPERTY, true);
    if (!name.isEmpty())
        widget->setObjectName(name);
    return widget;
}

bool isLayoutPart(const QWidget* widget)
{
    // A widget without the property gives an invalid QVariant, hence false, and is treated as
    // belonging to an element.
    return widget->property(UIFicheInfoLayoutBase::LAYOUT_PART_PROPERTY).toBool();
}

template <class Box>
Box* boxOf(QWidget* widget, int spacing)
{
    auto* box = new Box(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    return box;
}

// Hands the elements' widgets inside a part back to their elements, which
// own them, before the part goes.
void releaseElementWidgets(QWidget* part)
{
    // Only direct children are visited, with recursion into marked parts alone, so an element's
    // widget is detached whole with its own children still inside. The list is a copy, which
    // allows reparenting during the loop.
    const QList<QWidget*> children = part->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (isLayoutPart(child))
            releaseElementWidgets(child);
        else
            child->setParent(nullptr);
    }
}

StrokeLine* separator(const BaseStroke& stroke)
{
    auto* line = new StrokeLine(stroke);
    line->setProperty(UIFicheInfoLayoutBase::LAYOUT_PART_PROPERTY, true);
    return line;
}

} // namespace

UIFicheInfoLayoutBase::UIFicheInfoLayoutBase()
    : m_lineBlackStroke(GRID_BLACK, 1, 1), m_lineGreyStroke(GRID_GREY, 1, 1)
{
}

void UIFicheInfoLayoutBase::clearGroup(QWidget* group)
{
    if (!group || !group->layout())
        return;
    QLayout* layout = group->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (isLayoutPart(widget)) {
                releaseElementWidgets(widget);
                widget->hide();
                // A row's own handler may be what asked for the new layout.
                widget->setParent(nullptr);
                // Detached above, the part leaves the group at once, but its deletion waits for
                // the event loop so that a handler still running inside it can finish.
                widget->deleteLater();
            } else {
                widget->setParent(nullptr);
            }
        }
        // takeAt passes ownership of the item to the caller; deleting the item does not delete the
        // widget it held.
        delete item;
    }
}

QWidget* UIFicheInfoLayoutBase::rowHolder(IUIFicheInfoElement& element)
{
    QWidget* holder = markedWidget();
    auto* row = dynamic_cast<IUIFicheInfoRow*>(&element);
    const auto* base = dynamic_cast<UIFicheInfoRowBase*>(&element);
    // Label and value are stacked only when the element is a UIFicheInfoRowBase that says it is
    // vertical; anything else is laid side by side with CELL_GAP between.
    QBoxLayout* box = base && base->isVertical() ? static_cast<QBoxLayout*>(boxOf<QVBoxLayout>(holder, 0))
                                                 : static_cast<QBoxLayout*>(boxOf<QHBoxLayout>(holder, CELL_GAP));
    if (row) {
        if (QWidget* label = row->getGridItem1())
            box->addWidget(label);
        if (QWidget* value = row->getGridItem2())
            box->addWidget(value, 1);
    } else if (QWidget* shown = element.getDisplayObject()) {
        // An element that is not a row has no label cell, so its single widget takes the whole
        // holder.
        box->addWidget(shown, 1);
    }
    return holder;
}

bool UIFicheInfoLayoutBase::isShown(const IUIFicheInfoElement&) const
{
    return true;
}

void UIFicheInfoLayoutBase::initLayout(const QList<UIFicheInfoElementPtr>& elements, QWidget* group,
                                       const UIFicheInfoLayoutOptions& options)
{
    if (!group)
        return;
    clearGroup(group);
    auto* groupBox = qobject_cast<QBoxLayout*>(group->layout());
    // A group without a layout gets a vertical box, and an existing box layout is reused. With
    // another kind of layout the method stops below, the group having already been emptied.
    if (!groupBox && !group->layout())
        groupBox = boxOf<QVBoxLayout>(group, 0);
    if (!groupBox)
        return;

    QWidget* rows = markedWidget(ROWS_COLUMN);
    QVBoxLayout* rowsBox = boxOf<QVBoxLayout>(rows, ROW_GAP);
    QWidget* tables = markedWidget(TABLES_GROUP);
    QVBoxLayout* tablesBox = boxOf<QVBoxLayout>(tables, 0);
    tablesBox->setAlignment(Qt::AlignRight);

    const qsizetype last = elements.size() - 1;
    qsizetype placed = 0;
    for (const UIFicheInfoElementPtr& element : elements) {
        if (!element || !isShown(*element))
            continue;
        // Tables are diverted to their own column and get no separators.
        if (dynamic_cast<IUIFicheInfoTable*>(element.get())) {
            if (QWidget* table = element->getDisplayObject())
                tablesBox->addWidget(table);
        } else {
            rowsBox->addWidget(rowHolder(*element));
            // Only the last element of the list, with none skipped before
            // it, goes without separators.
            if (SHOW_GRID_LINES && placed != last) {
                rowsBox->addWidget(separator(m_lineBlackStroke));
                rowsBox->addWidget(separator(m_lineGreyStroke));
            }
        }
        // Counts tables as well as rows, but not skipped elements. For three shown rows last is 2,
        // so the rows at 0 and 1 get separators and the one at 2 does not; if one of the three is
        // skipped, placed only reaches 1 and both remaining rows get them.
        ++placed;
    }

    groupBox->addWidget(rows);
    // Added between the two columns, so the spacer separates the rows from the tables when there
    // are any.
    if (options.bottomSpacerHeight > 0) {
        QWidget* spacer = markedWidget(BOTTOM_SPACER);
        spacer->setFixedHeight(options.bottomSpacerHeight);
        groupBox->addWidget(spacer);
    }
    // The tables column has no parent until it is added to the group, so when empty it must be
    // deleted here; it holds no element's widget at that point.
    if (tablesBox->count() > 0)
        groupBox->addWidget(tables);
    else
        delete tables;
}
