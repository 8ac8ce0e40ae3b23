#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// Checks the value that one property of a control holds. A validator is owned
// by the control it checks (its Qt parent) and reads the property only when
// asked, so nothing is checked while the user types.
class InputValidator : public QObject {
    Q_OBJECT
public:
    static inline const QString DEFAULT_REQUIRED_FIELD_ERROR = QStringLiteral("Ce champ est obligatoire");
    static inline const QString DEFAULT_PROPERTY = QStringLiteral("text");

    // Outcome of one check: valid, or invalid with the message to show.
    struct Result {
        bool valid = true;
        QString message;
    };

    explicit InputValidator(QObject* parent = nullptr);
    ~InputValidator() override;

    // The control and the name of its property that holds the value.
    void bind(QObject* source, const QString& property = DEFAULT_PROPERTY);
    QObject* source() const { return m_source; }
    const QString& sourceProperty() const { return m_property; }

    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    const QString& requiredFieldError() const { return m_requiredFieldError; }
    void setRequiredFieldError(const QString& text) { m_requiredFieldError = text; }

    // Checks the bound property's current value. A validator whose control is
    // gone reads an empty value.
    Result validate() const;
    // An empty value fails only when the field is required; any other value is
    // checked against the rules of the kind.
    Result validateValue(const QVariant& value) const;

protected:
    // Only 0 to 9 count as digits in typed numbers and dates.
    static bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    // Blank text counts as empty: a required field needs a real entry.
    virtual bool isEmptyValue(const QVariant& value) const;
    // The message of the first rule the non-empty value breaks, or a null text.
    virtual QString checkValue(const QVariant& value) const;

private:
    QPointer<QObject> m_source;
    QString m_property = DEFAULT_PROPERTY;
    bool m_required = false;
    QString m_requiredFieldError = DEFAULT_REQUIRED_FIELD_ERROR;
};
