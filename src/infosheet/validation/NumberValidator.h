#pragma once

#include "infosheet/validation/InputValidator.h"

// A number typed as text: optional minus sign, digits in groups of three after
// each thousands separator, at most one decimal separator. No bounds, sign or
// precision limits are set; negative numbers pass.
class NumberValidator : public InputValidator {
    Q_OBJECT
public:
    enum class Domain { Real, Int };

    static inline const QString DEFAULT_DECIMAL_SEPARATOR = QStringLiteral(".");
    static inline const QString DEFAULT_THOUSANDS_SEPARATOR = QStringLiteral(",");

    static inline const QString DECIMAL_POINT_COUNT_ERROR = QStringLiteral("Il y a plusieurs séparateurs de décimales");
    static inline const QString INTEGER_ERROR = QStringLiteral("Le nombre saisi doit être entier");
    static inline const QString INVALID_CHAR_ERROR = QStringLiteral("Le nombre contient des caractères invalides");
    static inline const QString SEPARATION_ERROR = QStringLiteral("Veuillez saisir 3 chiffres après le séparateur");

    explicit NumberValidator(QObject* parent = nullptr);

    Domain domain() const { return m_domain; }
    void setDomain(Domain domain) { m_domain = domain; }
    const QString& decimalSeparator() const { return m_decimalSeparator; }
    void setDecimalSeparator(const QString& separator) { m_decimalSeparator = separator; }
    const QString& thousandsSeparator() const { return m_thousandsSeparator; }
    void setThousandsSeparator(const QString& separator) { m_thousandsSeparator = separator; }

protected:
    QString checkValue(const QVariant& value) const override;

private:
    Domain m_domain = Domain::Real;
    QString m_decimalSeparator = DEFAULT_DECIMAL_SEPARATOR;
    QString m_thousandsSeparator = DEFAULT_THOUSANDS_SEPARATOR;
};
