#pragma once

#include "infosheet/rows/UIFicheInfoRowBase.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

#include <QDateTime>

#include <functional>

// An editable text or number. The observer field takes the user's name, the
// position fields the user's position and the hour field the current time;
// those fields are locked. Long or multi-line values get a text area.
class UIFicheInfoRowWithTextInput : public UIFicheInfoRowBase {
    Q_OBJECT
public:
    static inline const QString OBSERVER_LABEL = QStringLiteral("Observateur");
    static inline const QString OBSERVATION_LABEL_PART = QStringLiteral("Observation");
    static constexpr int AREA_LENGTH = 100;
    static constexpr int TALL_AREA_LENGTH = 250;
    static constexpr int AREA_WIDTH = 350;
    static constexpr int AREA_HEIGHT = 100;
    static constexpr int TALL_AREA_HEIGHT = 180;

    explicit UIFicheInfoRowWithTextInput(QObject* parent = nullptr);

    void loadXML(const pugi::xml_node& node) override;
    // The control's text.
    QVariantList getValues() const override;
    void setValues(const QVariantList& values) override;

    // The control in use: a QLineEdit or a QTextEdit.
    QWidget* textComponent() const { return m_textComponent; }
    QString text() const;
    void setText(const QString& text);
    // An auto-filled field that the user cannot change.
    bool isLocked() const { return m_locked; }
    bool isRequired() const { return m_required; }

    // The clock of the hour field (tests fix it).
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

protected:
    // The value type the validator checks; the field's own by default.
    virtual QString validatorTypeFor(const pugi::xml_node& node) const;
    // Whether the control may be enabled once loaded.
    void setLocked(bool locked);

private:
    void clearControl();

    QPointer<QWidget> m_textComponent;
    QPointer<QLineEdit> m_line;
    QPointer<QTextEdit> m_area;
    bool m_locked = false;
    bool m_required = false;
};
