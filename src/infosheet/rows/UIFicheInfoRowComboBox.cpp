/*
 * Turns a CHOIX list into a button and a pick list. loadXML() reads the entries and looks for the
 * current value among them; openPickList() offers them, and onPick() turns the chosen index back
 * into an entry. Changes of the current item go through setCurrentItem(), which keeps the member,
 * the button and the property read by the validator in agreement. onPicked() comes last and lets a
 * derived row react to the user's choice.
 */
#include "infosheet/rows/UIFicheInfoRowComboBox.h"

#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/validation/ValidatorFactory.h"
#include "infosheet/validation/ValidatorType.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/PickAnchorPopUp.h"

#include <QBoxLayout>

namespace {
// Used both to write the item on the button and to tell the validator where to read it, so the two
// must stay the same.
const QString DATA_PROPERTY = QStringLiteral("data");

QVariant entry(const QString& data, const QString& label)
{
    return ChoiceEntry::toVariant(ChoiceEntry(data, label));
}
} // namespace

UIFicheInfoRowComboBox::UIFicheInfoRowComboBox(QObject* parent) : UIFicheInfoRowBase(parent) {}

// The list is created without the row as its parent, so it has to be closed here.
UIFicheInfoRowComboBox::~UIFicheInfoRowComboBox()
{
    if (m_pickList)
        m_pickList->close();
}

void UIFicheInfoRowComboBox::loadXML(const pugi::xml_node& node)
{
    UIFicheInfoRowBase::loadXML(node);
    // An open list would still show the old entries, and its indexes would be looked up in the new
    // ones.
    if (m_pickList)
        m_pickList->close();

    // A field without COL_VALEUR is editable and not required. With COL_VALEUR, both attributes
    // count only when they are exactly "true".
    bool editable = true;
    m_required = false;
    QString current;
    pugi::xml_node choix;
    if (const pugi::xml_node col = colValeur(node)) {
        const pugi::xml_node val = col.child("VAL");
        editable = attributeOf(val, "editable") == QLatin1String("true");
        m_required = attributeOf(val, "required") == QLatin1String("true");
        current = textOf(val.child("CUR_VAL"));
        if (current.isEmpty())
            current = attributeOf(val, "defaultValue");
        choix = val.child("FILTER").child("CHOIX");
    } else {
        current = attributeOf(node, "defaultValue");
        choix = node.child("LIST").child("FILTER").child("CHOIX");
    }
    // The base load deleted the old button and the new one is not made yet, so this reaches only
    // the row's flag and label; the button gets its state below.
    setIsEditable(editable);

    m_entries.clear();
    bool matched = false;
    bool matchingEnded = false;
    QString matchedLabel;
    for (pugi::xml_node valeur = choix.child("VALEUR"); valeur; valeur = valeur.next_sibling("VALEUR")) {
        const QString value = textOf(valeur);
        const QString label = attributeOf(valeur, "label");
        // An entry shows its label, else its display text, else its value; one with neither label
        // nor value is left out.
        if (!label.isEmpty()) {
            m_entries.append(entry(value, label));
        } else if (!value.isEmpty()) {
            const QString display = attributeOf(valeur, "display");
            m_entries.append(entry(value, display.isEmpty() ? value : display));
        }
        if (matchingEnded)
            continue;
        // An exact match or one without surrounding spaces counts: a current "3" matches " 3 " and
        // takes over that spelling. The search goes on after a match without a label, so a later
        // equal value with a label supplies the text; the first labelled match ends it. An empty
        // current value matches only an empty entry.
        if (current == value || (!current.isEmpty() && current == value.trimmed())) {
            current = value;
            matched = true;
            matchedLabel = label;
            matchingEnded = !label.isEmpty();
        }
    }

    m_button = new BasicButton(getGridItem2());
    valueLayout()->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &UIFicheInfoRowComboBox::openPickList);

    QVariant item;
    if (matched) {
        item = entry(current, matchedLabel.isEmpty() ? current : matchedLabel);
    } else if (!current.isEmpty()) {
        // A value the list does not know is still offered: a current "7" with entries "1" and "2"
        // gives "7", "1", "2".
        m_entries.prepend(entry(current, current));
        item = entry(current, current);
    }
    setCurrentItem(item, false);
    m_button->setEnabled(editable);

    ValidatorOptions options;
    options.required = m_required;
    addValidator(ValidatorFactory::createValidator(ValidatorType::COMBOBOX, m_button, DATA_PROPERTY, options));
}

QVariantList UIFicheInfoRowComboBox::getValues() const
{
    return {m_currentItem.isValid() ? m_currentItem : QVariant(QString(""))};
}

void UIFicheInfoRowComboBox::setValues(const QVariantList& values)
{
    // The text is not looked up among the entries, so it does not count as one of them; an empty
    // list clears the current item.
    setCurrentItem(values.isEmpty() ? QVariant() : QVariant(values.first().toString()), false);
}

void UIFicheInfoRowComboBox::setIsEditable(bool editable)
{
    UIFicheInfoRowBase::setIsEditable(editable);
    if (m_button)
        m_button->setEnabled(editable);
}

void UIFicheInfoRowComboBox::setCurrentItem(const QVariant& item, bool isEntry)
{
    m_currentItem = item;
    m_currentIsEntry = isEntry && item.isValid();
    if (!m_button)
        return;
    m_button->setLabel(item.isValid() ? ChoiceEntry::shownText(item) : QString(""));
    m_button->setData(item);
    // The validator reads the item through the property system.
    m_button->setProperty(DATA_PROPERTY.toLatin1().constData(), item);
}

void UIFicheInfoRowComboBox::openPickList()
{
    // Tested here as well as by the button, because this method can be called without a tap.
    if (!m_button || !m_button->isEnabled())
        return;
    if (m_pickList)
        m_pickList->close();
    auto* list = new PickAnchorPopUp();
    list->setLabel(PICK_TITLE);
    list->setCenterMe(true);
    list->setDeleteWhenClosed(true);
    list->setLabelFunction([](const QVariant& item) { return ChoiceEntry::shownText(item); });
    // Only an item taken from the list itself is found among the entries again.
    list->setItemToSelect(m_currentIsEntry ? m_currentItem : QVariant());
    list->addEventListener(ListChangeEvent::CHANGE, this, &UIFicheInfoRowComboBox::onPick);
    // A list that did not open will not be closed either, so it is deleted by hand; m_pickList is
    // set only for an open one.
    if (!list->open()) {
        delete list;
        return;
    }
    m_pickList = list;
    list->setAnchorDP(m_entries);
}

void UIFicheInfoRowComboBox::onPick(ListChangeEvent& event)
{
    const int index = event.newIndex();
    // A change that leaves nothing selected, or an index beyond the entries, keeps the current
    // item.
    if (index < 0 || index >= m_entries.size())
        return;
    const QVariant picked = m_entries.at(index);
    // Set before onPicked() is called, because a derived row may read the current item while
    // reacting.
    setCurrentItem(picked, true);
    onPicked(picked);
}

void UIFicheInfoRowComboBox::onPicked(const QVariant& item)
{
    Q_UNUSED(item);
}
