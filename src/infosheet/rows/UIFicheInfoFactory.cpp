/*
 * Pairs each element type name with a function that makes an element of its class, so a new type
 * needs one more line in the table. createFicheInfoComp() looks the name up, calls the function
 * and sets the owner; loading the element's XML is left to the caller.
 */
#include "infosheet/rows/UIFicheInfoFactory.h"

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

#include <functional>
#include <stdexcept>

namespace {

using Maker = std::function<UIFicheInfoElementPtr()>;

// Each call of the returned function makes a separate element, so T must be constructible without
// arguments.
template <class T>
Maker maker()
{
    return [] { return std::make_shared<T>(); };
}

// Built on the first call and returned by reference: the lookup below compares iterators from two
// calls, which is valid only because both refer to the same table.
const QHash<QString, Maker>& makers()
{
    static const QHash<QString, Maker> table{
        {UIFicheInfoTypes::LABEL, maker<UIFicheInfoRowWithTwoLabels>()},
        {UIFicheInfoTypes::HTML_LINK, maker<UIFicheInfoRowWithHTMLLink>()},
        {UIFicheInfoTypes::IMAGE, maker<UIFicheInfoRowWithImage>()},
        {UIFicheInfoTypes::TEXT_INPUT, maker<UIFicheInfoRowWithTextInput>()},
        {UIFicheInfoTypes::DATE_INPUT, maker<UIFicheInfoRowWithDateInput>()},
        {UIFicheInfoTypes::COMBOBOX, maker<UIFicheInfoRowComboBox>()},
        {UIFicheInfoTypes::CHECKBOX, maker<UIFicheInfoRowWithCheckBox>()},
        {UIFicheInfoTypes::COMBOBOX_LINKED, maker<UIFicheInfoRowComboBoxLinked>()},
        {UIFicheInfoTypes::TABLE_SIMPLE, maker<UIFicheInfoTableSimple>()},
        {UIFicheInfoTypes::TABLE_JOIN, maker<UIFicheInfoTableJoin>()},
    };
    return table;
}

} // namespace

UIFicheInfoElementPtr UIFicheInfoFactory::createFicheInfoComp(const QString& type, IFicheInfo* owner)
{
    const auto found = makers().constFind(type);
    if (found == makers().constEnd())
        throw std::runtime_error(UNKNOWN_TYPE_ERROR.toStdString());
    UIFicheInfoElementPtr element = (*found)();
    // Without an owner setOwner() is not called at all.
    if (owner)
        element->setOwner(owner);
    return element;
}
