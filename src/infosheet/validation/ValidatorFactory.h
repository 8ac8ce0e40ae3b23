#pragma once

#include "infosheet/validation/ValidatorOptions.h"

#include <QString>

#include <optional>

class InputValidator;
class QWidget;

// Makes the validator of a field kind, bound to one property of a control
// and owned by it; the control's tooltip tells the user what is expected.
class ValidatorFactory {
public:
    static inline const QString DATE_FORMAT = QStringLiteral("DD/MM/YYYY");
    static inline const QString THOUSANDS_SEPARATOR = QStringLiteral(" ");

    static inline const QString DATE_HINT = QStringLiteral("Valeur attendue : date");
    static inline const QString NUMBER_HINT = QStringLiteral("Valeur attendue : nombre décimal");
    static inline const QString INT_HINT = QStringLiteral("Valeur attendue : nombre entier");
    static inline const QString STRING_HINT = QStringLiteral("Valeur attendue : texte");
    static inline const QString REQUIRED_FIELD_ERROR = QStringLiteral("Ce champ est obligatoire");
    static inline const QString UNKNOWN_KIND_LOG = QStringLiteral("ValidatorFactory::createValidator: Type Inconnu: ");

    ValidatorFactory() = delete;

    // The configured validator (a child of the control), or none for a kind
    // without validator (logged, tooltip cleared) or a missing control.
    // Text and date rows pass their text control and "text"; choice rows
    // their button and "data".
    static InputValidator* createValidator(const QString& kind, QWidget* control,
                                           const QString& property = QStringLiteral("text"),
                                           const std::optional<ValidatorOptions>& options = std::nullopt);
};
