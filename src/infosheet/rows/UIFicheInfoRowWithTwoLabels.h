#pragma once

#include "infosheet/rows/RichTextField.h"
#include "infosheet/rows/UIFicheInfoRowBase.h"

#include <QPointer>

// A read-only value: plain text in a label, rich text in a view that can be
// neither selected nor edited. An e-mail or phone value is underlined and a
// tap on the row opens "mailto:" or "tel:" with the shown text.
class UIFicheInfoRowWithTwoLabels : public UIFicheInfoRowBase {
    Q_OBJECT
public:
    static inline const QString MAILTO = QStringLiteral("mailto:");
    static inline const QString TEL = QStringLiteral("tel:");
    static inline const QString NOT_XML_LOG = QStringLiteral("Contenu HTML non XML");

    explicit UIFicheInfoRowWithTwoLabels(QObject* parent = nullptr);

    void loadXML(const pugi::xml_node& node) override;
    // The shown text (the plain text of rich text).
    QVariantList getValues() const override;
    // A read-only value is not changed from outside.
    void setValues(const QVariantList& values) override { Q_UNUSED(values); }

    // The plain value control; none for rich text.
    QLabel* lb2() const { return m_lb2; }
    // The rich-text view; none for plain text.
    RichTextField* richText() const { return m_richText; }

    static bool isRichText(const QString& text);
    static bool isEmailValue(const QString& text);
    static bool isPhoneValue(const QString& text);
    // The address a tap opens: "mailto:" or "tel:" and the text; null otherwise.
    static QString tapUrlFor(const QString& text);
    // A rich text with its blanks collapsed and its links opening in a new
    // window; the view sends its images through the proxy.
    static QString prepareRichText(const QString& html);

    // The address a tap on the row opens; null when a tap does nothing.
    const QString& tapUrl() const { return m_tapUrl; }

protected:
    // Taps on either cell.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearValue();

    QString m_text;
    QString m_tapUrl;
    QPointer<QLabel> m_lb2;
    QPointer<RichTextField> m_richText;
};
