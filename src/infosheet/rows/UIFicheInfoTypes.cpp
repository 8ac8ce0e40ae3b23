/*
 * Sorts element type names into rows and tables by exact, case-sensitive comparison; an unknown or
 * empty name belongs to neither group.
 */
#include "infosheet/rows/UIFicheInfoTypes.h"

#include <QStringList>

bool UIFicheInfoTypes::isRow(const QString& type)
{
    static const QStringList rows{LABEL, HTML_LINK, IMAGE, TEXT_INPUT, DATE_INPUT, COMBOBOX, CHECKBOX, COMBOBOX_LINKED};
    return !type.isEmpty() && rows.contains(type);
}

bool UIFicheInfoTypes::isTable(const QString& type)
{
    return !type.isEmpty() && (type == TABLE_SIMPLE || type == TABLE_EDITABLE || type == TABLE_JOIN);
}
