/*
 * Fills an empty editable date with today's date from the shared clock, and locks editable dates
 * when an hour field is configured.
 */
#include "infosheet/rows/UIFicheInfoRowWithDateInput.h"

#include "app/config/CapabilitiesConfig.h"
#include "infosheet/validation/ValidatorType.h"

UIFicheInfoRowWithDateInput::UIFicheInfoRowWithDateInput(QObject* parent) : UIFicheInfoRowWithTextInput(parent) {}

void UIFicheInfoRowWithDateInput::loadXML(const pugi::xml_node& node)
{
    // The base builds the control and the validator, so the text and lock below have something to
    // act on.
    UIFicheInfoRowWithTextInput::loadXML(node);
    if (!getIsEditable())
        return;
    if (text().isEmpty())
        setText(now().toString(QStringLiteral("dd/MM/yyyy")));
    // Dates go with the hour field: both describe the moment of the record.
    if (!CapabilitiesConfig::userPositionHourFieldStatic.isEmpty())
        setLocked(true);
}

QString UIFicheInfoRowWithDateInput::validatorTypeFor(const pugi::xml_node& node) const
{
    Q_UNUSED(node);
    return ValidatorType::DATE;
}
