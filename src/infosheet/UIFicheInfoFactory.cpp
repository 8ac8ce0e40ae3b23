/*
 * Looks an element type up in a table of maker functions and runs the one found, so each call
 * gives a new element. A further kind needs its class, its type name and one entry in the table.
 * An unknown type ends in an exception, so the caller has no null result to test for.
 */
#include "infosheet/UIFicheInfoFactory.h"

#include "infosheet/UIFicheInfoRowComboBox.h"
#include "infosheet/UIFicheInfoRowComboBoxLinked.h"
#include "infosheet/UIFicheInfoRowWithCheckBox.h"
#include "infosheet/UIFicheInfoRowWithDateInput.h"
#include "infosheet/UIFicheInfoRowWithHTMLLink.h"
#include "infosheet/UIFicheInfoRowWithImage.h"
#include "infosheet/UIFicheInfoRowWithTextInput.h"
#include "infosheet/UIFicheInfoRowWithTwoLabels.h"
#include "infosheet/UIFicheInfoTableJoin.h"
#include "infosheet/UIFicheInfoTableSimple.h"
#include "infosheet/UIFicheInfoTypes.h"

#include <QHash>

#include <functional>
#include <stdexcept>

namespace {

using Maker = std::function<UIFicheInfoElementPtr()>;

// Gives every class the same call signature, so that they fit in one table. T must be
// constructible without arguments and its shared pointer must convert to UIFicheInfoElementPtr.
template <class T>
Maker maker()
{
    return [] { return std::make_shared<T>(); };
}

const QHash<QString, Maker>& makers()
{
    // Built once, on the first lookup, and shared by later calls.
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
    // The iterator may be compared with constEnd() because makers() returns a reference to the
    // same table each time, not a copy.
    const auto found = makers().constFind(type);
    if (found == makers().constEnd())
        throw std::runtime_error(UNKNOWN_TYPE_ERROR.toStdString());
    UIFicheInfoElementPtr element = (*found)();
    if (owner)
        element->setOwner(owner);
    return element;
}
