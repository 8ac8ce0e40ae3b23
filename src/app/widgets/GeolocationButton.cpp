#include "app/widgets/GeolocationButton.h"

#include "app/widgets/AppIcons.h"

GeolocationButton::GeolocationButton(QWidget* parent) : QPushButton(parent)
{
    const int side = AppIcons::currentSize();
    setIcon(QIcon(AppIcons::compass(side)));
    setIconSize(QSize(side, side));
    setMinimumSize(side + 16, side + 16);
    // Drawn as the action bar's other buttons: the compass on the bar itself.
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    // Hidden widgets take no place in a layout.
    hide();
}
