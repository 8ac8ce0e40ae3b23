#pragma once

#include "infosheet/validation/InputValidator.h"

// A date typed as text in a fixed format made of DD, MM and YYYY parts and
// separators ("DD/MM/YYYY"): every part takes exactly its number of digits.
class DateValidator : public InputValidator {
    Q_OBJECT
public:
    static inline const QString DEFAULT_INPUT_FORMAT = QStringLiteral("DD/MM/YYYY");

    static inline const QString INVALID_CHAR_ERROR = QStringLiteral("La date indiquée contient des caractères incorrects");
    static inline const QString FORMAT_ERROR = QStringLiteral("Respectez le format de la date");
    static inline const QString WRONG_DAY_ERROR = QStringLiteral("Indiquez un jour du mois correct");
    static inline const QString WRONG_MONTH_ERROR = QStringLiteral("Indiquez un mois compris entre 1 et 12");
    static inline const QString WRONG_YEAR_ERROR = QStringLiteral("Indiquez une année comprise entre 0 et 9999");

    explicit DateValidator(QObject* parent = nullptr);

    const QString& inputFormat() const { return m_inputFormat; }
    void setInputFormat(const QString& format) { m_inputFormat = format; }

protected:
    QString checkValue(const QVariant& value) const override;

private:
    QString m_inputFormat = DEFAULT_INPUT_FORMAT;
};
