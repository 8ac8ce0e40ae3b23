#pragma once

#include "infosheet/validation/ValidatorHolder.h"

#include <QList>
#include <QString>

// Runs every validator of one save at once and reports all failed fields in
// one information pop-up. A checker serves one validation.
class ValidatorChecker {
public:
    static inline const QString FAILED_HEADER = QStringLiteral("Les champs suivants sont incorrects:\n");

    ValidatorChecker() = default;

    // Appends a holder; a missing validator is ignored.
    void addValidator(InputValidator* validator, const QString& name = QStringLiteral(""));
    const QList<ValidatorHolder>& holders() const { return m_holders; }

    // True when every validator accepts its field. Every validator runs, also
    // after a failure; on failure the list of fields is shown and logged.
    bool checkValidation();
    // The text shown by the last failed check, or a null text.
    const QString& failureMessage() const { return m_failureMessage; }

private:
    QList<ValidatorHolder> m_holders;
    QString m_failureMessage;
};
