/*
 * Places a chevron of ARROW_SIZE in the row as its decorator.
 */
#include "offline/OfflinePackageRow.h"

#include "protocol/ui/DensityIcons.h"

OfflinePackageRow::OfflinePackageRow(QWidget* parent) : OfflineDataItemRenderer(parent)
{
    setDecorator(DensityIcons::chevron(ARROW_SIZE, QColor(0x3D4545)));
}
