#pragma once

#include "infosheet/InputValidator.h"

// A text validator: with no length limits set it only enforces the required
// rule; a limit of -1 is no limit.
class StringValidator : public InputValidator {
    Q_OBJECT
public:
    static inline const QString TOO_SHORT_ERROR = QStringLiteral("Le texte saisi est trop court");
    static inline const QString TOO_LONG_ERROR = QStringLiteral("Le texte saisi est trop long");

    explicit StringValidator(QObject* parent = nullptr);

    int minLength() const { return m_minLength; }
    void setMinLength(int length) { m_minLength = length; }
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }

protected:
    QString checkValue(const QVariant& value) const override;

private:
    int m_minLength = -1;
    int m_maxLength = -1;
};
