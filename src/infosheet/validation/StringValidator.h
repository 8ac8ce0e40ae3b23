#pragma once

#include "infosheet/validation/InputValidator.h"

// A text validator without length limits: any text passes, only the required
// rule applies.
class StringValidator : public InputValidator {
    Q_OBJECT
public:
    explicit StringValidator(QObject* parent = nullptr);
};
