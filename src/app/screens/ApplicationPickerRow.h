#pragma once

#include "app/widgets/ClickableDecoratorItemRendererAS.h"

// A row of the application list: the entry's name over its URL, and a pencil
// that opens the edit pop-up.
class ApplicationPickerRow : public ClickableDecoratorItemRendererAS {
    Q_OBJECT
public:
    static constexpr int ROW_MIN_HEIGHT = 80;

    explicit ApplicationPickerRow(QWidget* parent = nullptr);
};
