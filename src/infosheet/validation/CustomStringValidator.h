#pragma once

#include "infosheet/validation/StringValidator.h"

// The validator of a choice row: the value read from the row's button is its
// current item, which is nothing, a text, or a choice entry. An entry whose
// value is empty counts as empty, even though the button shows its label.
class CustomStringValidator : public StringValidator {
    Q_OBJECT
public:
    explicit CustomStringValidator(QObject* parent = nullptr);

protected:
    bool isEmptyValue(const QVariant& value) const override;
};
