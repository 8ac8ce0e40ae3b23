#pragma once

#include "infosheet/rows/UIFicheInfoRowBase.h"

#include <QCheckBox>
#include <QColor>

// A boolean value in a check box; a read-only box ignores touches.
class UIFicheInfoRowWithCheckBox : public UIFicheInfoRowBase {
    Q_OBJECT
public:
    static constexpr QRgb CHECKED_COLOR = 0x006600;
    static constexpr QRgb UNCHECKED_COLOR = 0x000000;

    explicit UIFicheInfoRowWithCheckBox(QObject* parent = nullptr);

    void loadXML(const pugi::xml_node& node) override;
    // "true" when checked, else "false".
    QVariantList getValues() const override;
    // Checks the box for "true" or the number 1, else unchecks it.
    void setValues(const QVariantList& values) override;

    QCheckBox* checkBox() const { return m_checkBox; }
    // The colour of the check mark, following the user's last toggle.
    QRgb markColor() const { return m_markColor; }

    static bool isCheckedValue(const QString& value);

    // A read-only box ignores touches.
    void setIsEditable(bool editable) override;

protected:
    // A read-only box swallows touches and keys.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The box stays beside its label whatever the flag.
    bool stacksWhenEditable() const override { return false; }

private:
    void onToggled(bool checked);

    QPointer<QCheckBox> m_checkBox;
    QRgb m_markColor = UNCHECKED_COLOR;
};
