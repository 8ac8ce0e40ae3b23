#include "app/widgets/BackButton.h"

#include "app/widgets/AppIcons.h"
#include "protocol/util/MobileUtils.h"

BackButton::BackButton(QWidget* parent) : QPushButton(parent)
{
    const int side = AppIcons::currentSize();
    setMinimumSize(side + 16, side + 16);
    const bool ios = MobileUtils::isIOS();
    if (ios || !PERMANENT_LABEL.isNull())
        setText(PERMANENT_LABEL.isNull() ? DEFAULT_LABEL : PERMANENT_LABEL);
    if (!ios) {
        setIcon(QIcon(AppIcons::undoArrow(side)));
        setIconSize(QSize(side, side));
    }
    // It sits on the dark action bar: no light button face under the white
    // arrow or label.
    setFlat(true);
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, Qt::white);
    setPalette(colours);
}
