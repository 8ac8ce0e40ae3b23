#pragma once

#include "infosheet/validation/InputValidator.h"

#include <QPointer>
#include <QString>

// One validator with the name it is reported under (the field's label).
class ValidatorHolder {
public:
    ValidatorHolder() = default;
    ValidatorHolder(InputValidator* validator, const QString& name) : name(name), validator(validator) {}

    QString name = QStringLiteral("");
    // Guarded: a validator goes with the control that owns it.
    QPointer<InputValidator> validator;
};
