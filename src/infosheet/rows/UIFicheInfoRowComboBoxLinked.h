#pragma once

#include "infosheet/rows/UIFicheInfoRowComboBox.h"
#include "protocol/net/RequestFormatter.h"

#include <QSet>

class XmlAnswer;

// A choice row of a chain of linked lists: after a pick or a reload, the next
// row of the chain asks the server for its entries again ("GetFilterContent"),
// filtered by the values of the rows it depends on. A chain whose names loop
// stops at the first row it reaches again.
class UIFicheInfoRowComboBoxLinked : public UIFicheInfoRowComboBox {
    Q_OBJECT
public:
    static inline const QString FILTER_DEPENDS_SEPARATOR = QStringLiteral(";");
    static constexpr int FILTER_CONTENT_TYPE = 1;
    static inline const QString CYCLE_LOG = QStringLiteral("Listes liées en boucle, rechargement arrêté avant ");

    explicit UIFicheInfoRowComboBoxLinked(QObject* parent = nullptr);

    // Settings from the presentation's linked reference.
    QString searchName;
    QString filterName;
    QString filterDepends;
    QString nextLinked;

    // Asks the server for the entries, filtered by the rows this one depends on.
    void reloadList();
    // Reads a reload answer into the entries; its first entry becomes current.
    void onReloadList(const XmlAnswer& answer);

    // The filter pairs of the request, in sheet order.
    RequestFormatter::Record filters() const;

protected:
    void onPicked(const QVariant& item) override;

private:
    // The linked rows of the owner's sheet, in order.
    QList<UIFicheInfoRowComboBoxLinked*> sheetLinkedRows() const;
    // Reloads the next rows of the chain, except those the change went through.
    void reloadNext();
    // `visited`: the rows the change went through, this one included.
    void reloadList(const QSet<const UIFicheInfoRowComboBoxLinked*>& visited);

    // The rows the change that reached this row went through.
    QSet<const UIFicheInfoRowComboBoxLinked*> m_chain;
};
