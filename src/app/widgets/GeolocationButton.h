#pragma once

#include <QPushButton>

// The map screen's geolocation button: a compass, hidden and out of the
// layout until the map screen learns that the device can locate itself.
class GeolocationButton : public QPushButton {
    Q_OBJECT
public:
    explicit GeolocationButton(QWidget* parent = nullptr);
};
