/*
 * Gives the base package row a dark grey chevron, set once at construction.
 */
#include "offline/OfflineDatasViewInnerClass0.h"

#include "protocol/DensityIcons.h"

OfflineDatasViewInnerClass0::OfflineDatasViewInnerClass0(QWidget* parent) : OfflineDataItemRenderer(parent)
{
    setDecorator(DensityIcons::chevron(ARROW_SIZE, QColor(0x3D4545)));
}
