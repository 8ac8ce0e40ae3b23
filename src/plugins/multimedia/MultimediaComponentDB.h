#pragma once

#include "plugins/multimedia/MultimediaComponent.h"

// The panel of the database variant: the same strip, fed by the database
// extension's image list of the object.
class MultimediaComponentDB : public MultimediaComponent {
    Q_OBJECT
public:
    explicit MultimediaComponentDB(OrvikMobileGP* application = nullptr, QWidget* parent = nullptr);

    // Copies the sheet name into the controller, then asks the list.
    void init() override;

    // The sheet the panel belongs to; set by the plugin before init().
    QString infoName;
};
