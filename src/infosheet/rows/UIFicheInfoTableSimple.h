#pragma once

#include "infosheet/rows/UIFicheInfoTableBase.h"

#include "mapcore/render/BaseStroke.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

class JoinTable;

// A joined table shown as one folding block per record, each block headed by
// the table's alias and holding one line per field that has a value.
class UIFicheInfoTableSimple : public UIFicheInfoTableBase {
public:
    // One joined record: per field, in field order, its value or none; its
    // identifier or none.
    struct Record {
        QList<std::optional<QString>> values;
        std::optional<QString> identifier;
    };

    UIFicheInfoTableSimple();

    // Builds the records and their blocks from an element holding the
    // table's "VALEUR_IDENT" then its "VALEUR_INFO" elements.
    void loadXML(const pugi::xml_node& xml) override;

    const QList<Record>& records() const { return m_records; }
    // The field titles, in field order.
    const QStringList& titles() const { return m_titles; }
    // The k-th block stands for the k-th record.
    QList<JoinTable*> blocks() const;
    // The header of every block: the last field's alias, or the table name.
    const QString& tableAlias() const { return m_alias; }

    const BaseStroke& lineBlackStroke() const { return m_lineBlackStroke; }
    const BaseStroke& lineGreyStroke() const { return m_lineGreyStroke; }

protected:
    // The "VAL" texts of one field or of the identifiers, record by record.
    static QStringList valuesOf(const pugi::xml_node& field);

private:
    QList<Record> m_records;
    QStringList m_titles;
    QString m_alias;
    QList<QPointer<JoinTable>> m_blocks;
    BaseStroke m_lineBlackStroke;
    BaseStroke m_lineGreyStroke;
};
