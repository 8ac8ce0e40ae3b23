#pragma once

#include "plugins/multimedia/MBController.h"

// The controller of the directory panel: after a successful directory list
// it opens the first sub-directory.
class MultimediaController : public MBController {
    Q_OBJECT
public:
    using MBController::MBController;

    bool getRepertoriesFromServerHandler(const XmlAnswer& answer) override;
    // The first `dir` nested in the top-level `dir` elements, in document order.
    static XmlAnswer firstSubRepertory(const XmlAnswer& answer);
};
