/*
 * Links the pick lists of a sheet, so that a pick in one row refreshes the row named by its
 * nextLinked. That row asks the server for entries, sending the current items of the rows listed
 * in its filterDepends; onReloadList() takes over the answer, selects the first entry and passes
 * the reload on. m_chain holds the rows visited since the pick and stops links that lead back to
 * one of them.
 */
#include "infosheet/rows/UIFicheInfoRowComboBoxLinked.h"

#include "app/ports/IFicheInfo.h"
#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/sheet/IFicheInfoData.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"

#include <QPointer>

namespace {
// Searches the whole tree in depth, so CHOIX may lie at any level. Without one the node is null
// and the loop over its entries does not run.
pugi::xml_node firstChoix(const pugi::xml_node& root)
{
    return root.find_node([](const pugi::xml_node& node) { return std::strcmp(node.name(), "CHOIX") == 0; });
}
} // namespace

UIFicheInfoRowComboBoxLinked::UIFicheInfoRowComboBoxLinked(QObject* parent) : UIFicheInfoRowComboBox(parent) {}

// Finds the rows through the owner, this row included when the sheet lists it. The result is empty
// when the owner is gone or has no data.
QList<UIFicheInfoRowComboBoxLinked*> UIFicheInfoRowComboBoxLinked::sheetLinkedRows() const
{
    QList<UIFicheInfoRowComboBoxLinked*> rows;
    IFicheInfo* owner = getOwner();
    const std::shared_ptr<IFicheInfoData> data = owner ? owner->dataToLoad() : nullptr;
    if (!data)
        return rows;
    for (const UIFicheInfoElementPtr& element : data->ficheInfoComps()) {
        if (auto* row = dynamic_cast<UIFicheInfoRowComboBoxLinked*>(element.get()))
            rows.append(row);
    }
    return rows;
}

RequestFormatter::Record UIFicheInfoRowComboBoxLinked::filters() const
{
    RequestFormatter::Record pairs;
    const QStringList depends = filterDepends.isEmpty() ? QStringList() : filterDepends.split(FILTER_DEPENDS_SEPARATOR);
    if (depends.isEmpty())
        return pairs;
    for (const UIFicheInfoRowComboBoxLinked* row : sheetLinkedRows()) {
        if (row->filterName.isEmpty() || !depends.contains(row->filterName))
            continue;
        const QVariant item = row->currentItem();
        // A row without a current item is sent with an empty value rather than left out. Pairs
        // follow the order of the sheet, not that of filterDepends.
        pairs.append({row->filterName, item.isValid() ? ChoiceEntry::postedValue(item) : QString("")});
    }
    return pairs;
}

void UIFicheInfoRowComboBoxLinked::reloadList()
{
    // Starts a chain with this row already visited, so links leading back to it stop.
    reloadList({this});
}

void UIFicheInfoRowComboBoxLinked::reloadList(const QSet<const UIFicheInfoRowComboBoxLinked*>& visited)
{
    // A row without a search name sends no request, and the chain ends with it.
    if (searchName.isEmpty())
        return;
    IFormatterFactory* factory = FormatterFactory::getInstance();
    if (!factory)
        return;
    // Kept until the answer arrives, when reloadNext() needs it.
    m_chain = visited;
    const QString command =
        factory->createGetFilterContentCommand(filterName, searchName, FILTER_CONTENT_TYPE, filters());
    // The row can be deleted before the server answers; the guarded pointer then drops the answer.
    QPointer<UIFicheInfoRowComboBoxLinked> self = this;
    RequestManager::getInstance()->sendRequest(command, [self](const XmlAnswer& answer) {
        if (self)
            self->onReloadList(answer);
    });
}

void UIFicheInfoRowComboBoxLinked::onReloadList(const XmlAnswer& answer)
{
    QVariantList entries;
    const pugi::xml_node choix = firstChoix(answer.root());
    for (pugi::xml_node valeur = choix.child("VALEUR"); valeur; valeur = valeur.next_sibling("VALEUR")) {
        const QString value = textOf(valeur);
        const QString label = attributeOf(valeur, "label");
        if (!label.isEmpty())
            entries.append(ChoiceEntry::toVariant(ChoiceEntry(value, label)));
        else if (!value.isEmpty())
            entries.append(value);
    }
    setEntries(entries);
    // The earlier item may not belong to the new list, so the first entry replaces it. onPicked()
    // is not used for this: it would restart the chain and forget the rows already visited.
    if (!entries.isEmpty())
        setCurrentItem(entries.first(), true);
    // Comes after the new item is set, because the next row's filters may read it.
    reloadNext();
}

void UIFicheInfoRowComboBoxLinked::onPicked(const QVariant& item)
{
    Q_UNUSED(item);
    m_chain = {this};
    reloadNext();
}

void UIFicheInfoRowComboBoxLinked::reloadNext()
{
    if (nextLinked.isEmpty())
        return;
    for (UIFicheInfoRowComboBoxLinked* row : sheetLinkedRows()) {
        if (row->getName() != nextLinked)
            continue;
        // With links A to B to C to A, a pick in A reloads B with {A, B}, then C with {A, B, C}; C
        // finds A in its chain, logs the cycle and stops.
        if (m_chain.contains(row)) {
            DebugLogger::warn(CYCLE_LOG + nextLinked, this, QStringLiteral("reloadNext"));
            continue;
        }
        // Each row gets its own copy, so rows sharing the same name do not block one another.
        QSet<const UIFicheInfoRowComboBoxLinked*> chain = m_chain;
        chain.insert(row);
        row->reloadList(chain);
    }
}
