#pragma once

#include "infosheet/rows/UIFicheInfoRowComboBox.h"
#include "infosheet/rows/UIFicheInfoRowComboBoxLinked.h"
#include "infosheet/rows/UIFicheInfoRowWithCheckBox.h"
#include "infosheet/rows/UIFicheInfoRowWithDateInput.h"
#include "infosheet/rows/UIFicheInfoRowWithHTMLLink.h"
#include "infosheet/rows/UIFicheInfoRowWithImage.h"
#include "infosheet/rows/UIFicheInfoRowWithTextInput.h"
#include "infosheet/rows/UIFicheInfoRowWithTwoLabels.h"
#include "infosheet/rows/UIFicheInfoTableJoin.h"
#include "infosheet/rows/UIFicheInfoTableSimple.h"
#include "infosheet/rows/UIFicheInfoTypes.h"

#include <QHash>
#include <QString>

#include <typeindex>

// The element type that each element class stands for, for checking what the
// factory and the parser made.
inline const QHash<QString, std::type_index>& elementClasses()
{
    // Built at the first call and shared from then on. std::type_index has no default constructor,
    // so operator[] does not compile on this hash; use find(), or value() with a fallback.
    static const QHash<QString, std::type_index> classes{
        {UIFicheInfoTypes::LABEL, typeid(UIFicheInfoRowWithTwoLabels)},
        {UIFicheInfoTypes::HTML_LINK, typeid(UIFicheInfoRowWithHTMLLink)},
        {UIFicheInfoTypes::IMAGE, typeid(UIFicheInfoRowWithImage)},
        {UIFicheInfoTypes::TEXT_INPUT, typeid(UIFicheInfoRowWithTextInput)},
        {UIFicheInfoTypes::DATE_INPUT, typeid(UIFicheInfoRowWithDateInput)},
        {UIFicheInfoTypes::COMBOBOX, typeid(UIFicheInfoRowComboBox)},
        {UIFicheInfoTypes::CHECKBOX, typeid(UIFicheInfoRowWithCheckBox)},
        {UIFicheInfoTypes::COMBOBOX_LINKED, typeid(UIFicheInfoRowComboBoxLinked)},
        {UIFicheInfoTypes::TABLE_SIMPLE, typeid(UIFicheInfoTableSimple)},
        {UIFicheInfoTypes::TABLE_JOIN, typeid(UIFicheInfoTableJoin)},
    };
    return classes;
}

// "Type:name" of an element, "?:name" for a class of no type.
inline QString describeElement(const IUIFicheInfoElement& element)
{
    // Gives the class of the object itself, and the match is exact: an unlisted subclass comes out
    // as "?" even if its base is listed.
    const std::type_index made(typeid(element));
    // Searches by value. Each class is listed once, so the hash's order does not matter.
    for (auto it = elementClasses().cbegin(); it != elementClasses().cend(); ++it)
        if (it.value() == made)
            return it.key() + QLatin1Char(':') + element.getName();
    return QStringLiteral("?:") + element.getName();
}
