#pragma once

#include "infosheet/rows/UIFicheInfoRowWithTextInput.h"

// An editable date, DD/MM/YYYY; an empty editable date shows today's date,
// and when the theme names an hour field every editable date is locked.
class UIFicheInfoRowWithDateInput : public UIFicheInfoRowWithTextInput {
    Q_OBJECT
public:
    explicit UIFicheInfoRowWithDateInput(QObject* parent = nullptr);

    void loadXML(const pugi::xml_node& node) override;

protected:
    // Always the date kind.
    QString validatorTypeFor(const pugi::xml_node& node) const override;
};
