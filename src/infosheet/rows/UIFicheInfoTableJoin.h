#pragma once

#include "infosheet/rows/IUIFicheInfoJoinComponent.h"
#include "infosheet/sheet/UIFicheInfoJoinParameters.h"
#include "infosheet/rows/UIFicheInfoTableSimple.h"

class BasicButton;
class QToolButton;

// A joined table whose records have their own sheet: each block of a record
// with an identifier gets an icon that opens that sheet in a new sheet
// screen, and when records may be added, a button asks for an empty form.
class UIFicheInfoTableJoin : public UIFicheInfoTableSimple, public IUIFicheInfoJoinComponent {
public:
    static inline const QString ADD_BUTTON_START = QStringLiteral("Ajouter un élement (");
    static inline const QString ADD_BUTTON_END = QStringLiteral(")");

    UIFicheInfoTableJoin();

    void loadXML(const pugi::xml_node& xml) override;
    void addButton() override;
    void setJoinInfo(const QList<pugi::xml_node>& joins) override;

    const UIFicheInfoJoinParametersPtr& joinParameters() const { return m_joinParameters; }
    const QString& joinedInfosheet() const { return m_joinedInfosheet; }
    // The icons, one per block whose record has an identifier (none for the others).
    QList<QToolButton*> infoIcons() const;
    BasicButton* addRecordButton() const { return m_addButton; }

    // What a tap on an info icon asks: the record's sheet in a new sheet screen.
    void openRecord(const QString& identifier);
    // What a tap on the add button asks: an empty form of a new record.
    void openEmptyRecord();

private:
    UIFicheInfoJoinParametersPtr m_joinParameters;
    QString m_joinedInfosheet = QStringLiteral("");
    QList<QPointer<QToolButton>> m_infoIcons;
    QPointer<BasicButton> m_addButton;
};
