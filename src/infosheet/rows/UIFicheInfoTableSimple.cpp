/*
 * Turns the column-wise XML of a joined table into records and shows each as a block of titled
 * lines. Each field element lists its values for all records, so loading transposes them: the i-th
 * value of every field goes to record i. The first field fixes the number of records, and
 * identifiers are matched by the same position. Widgets are built only after all fields are read,
 * because the block header comes from the last one.
 */
#include "infosheet/rows/UIFicheInfoTableSimple.h"

#include "infosheet/rows/JoinData.h"
#include "infosheet/rows/JoinTable.h"
#include "infosheet/layout/UIFicheInfoLayoutBase.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString textOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.text().get());
}

} // namespace

UIFicheInfoTableSimple::UIFicheInfoTableSimple()
    : m_lineBlackStroke(UIFicheInfoLayoutBase::GRID_BLACK, 1, 1),
      m_lineGreyStroke(UIFicheInfoLayoutBase::GRID_GREY, 1, 1)
{
}

QStringList UIFicheInfoTableSimple::valuesOf(const pugi::xml_node& field)
{
    QStringList values;
    // Values placed directly under the element come first, then those inside each COL_VALEUR, all
    // in document order. A missing element gives an empty list, which is how a table without
    // identifiers is handled.
    for (pugi::xml_node val = field.child("VAL"); val; val = val.next_sibling("VAL"))
        values.append(textOf(val));
    for (pugi::xml_node column = field.child("COL_VALEUR"); column; column = column.next_sibling("COL_VALEUR")) {
        for (pugi::xml_node val = column.child("VAL"); val; val = val.next_sibling("VAL"))
            values.append(textOf(val));
    }
    return values;
}

QList<JoinTable*> UIFicheInfoTableSimple::blocks() const
{
    QList<JoinTable*> alive;
    for (const QPointer<JoinTable>& block : m_blocks) {
        // Destroyed blocks are left out, so positions match the records only while all blocks are
        // alive.
        if (block)
            alive.append(block);
    }
    return alive;
}

void UIFicheInfoTableSimple::loadXML(const pugi::xml_node& xml)
{
    QList<pugi::xml_node> fields;
    for (pugi::xml_node field = xml.child("VALEUR_INFO"); field; field = field.next_sibling("VALEUR_INFO"))
        fields.append(field);
    // Without any field, nothing is touched: the name, records and titles keep their earlier
    // state.
    if (fields.isEmpty())
        return;
    setName(textOf(fields.first().child("TABLEFROM")));

    const QStringList identifiers = valuesOf(xml.child("VALEUR_IDENT"));
    m_records.clear();
    m_titles.clear();
    const QStringList firstValues = valuesOf(fields.first());
    for (qsizetype i = 0; i < firstValues.size(); ++i) {
        Record record;
        record.values.append(firstValues[i]);
        // Identifiers may be fewer than records; those past the end of the list stay without one.
        if (i < identifiers.size())
            record.identifier = identifiers[i];
        m_records.append(record);
    }
    for (qsizetype f = 0; f < fields.size(); ++f) {
        m_titles.append(textOf(fields[f].child("TITRE")));
        // The first field's values were stored when the records were created, so only its title is
        // taken here.
        if (f == 0)
            continue;
        const QStringList values = valuesOf(fields[f]);
        // Extra values are ignored; missing ones leave the record without.
        for (qsizetype i = 0; i < m_records.size(); ++i) {
            if (i < values.size())
                m_records[i].values.append(values[i]);
            else
                m_records[i].values.append(std::nullopt);
        }
    }
    m_alias = textOf(fields.last().child("TABLEALIAS"));
    if (m_alias.isEmpty())
        m_alias = getName();

    for (const Record& record : std::as_const(m_records)) {
        auto* block = new JoinTable(m_lineBlackStroke, m_lineGreyStroke, getDisplayObject());
        block->setIdent(m_alias);
        for (qsizetype f = 0; f < record.values.size(); ++f) {
            // Only an absent value is skipped; one that is present but empty still gets its line.
            if (!record.values[f])
                continue;
            auto* line = new JoinData(block);
            line->title()->setText(m_titles.value(f) + JoinData::TITLE_SEPARATOR);
            line->setFieldValue(*record.values[f]);
            block->addData(line);
        }
        groupLayout()->addWidget(block);
        m_blocks.append(block);
    }
}
