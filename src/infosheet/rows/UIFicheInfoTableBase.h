#pragma once

#include "infosheet/rows/IUIFicheInfoTable.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// A joined-table element: a full-width vertical group that the layout places
// below the sheet's rows. The group is the element's own: it is deleted with
// the element when still alive.
class UIFicheInfoTableBase : public IUIFicheInfoTable {
public:
    UIFicheInfoTableBase();
    ~UIFicheInfoTableBase() override;
    UIFicheInfoTableBase(const UIFicheInfoTableBase&) = delete;
    UIFicheInfoTableBase& operator=(const UIFicheInfoTableBase&) = delete;

    void loadXML(const pugi::xml_node&) override {}
    QString getName() const override { return m_name; }
    void setName(const QString& name) override { m_name = name; }
    IFicheInfo* getOwner() const override { return m_owner; }
    void setOwner(IFicheInfo* sheet) override { m_owner = sheet; }
    void dispose() override {}
    QWidget* getDisplayObject() const override { return m_group; }

protected:
    QVBoxLayout* groupLayout() const { return m_box; }

private:
    QString m_name = QStringLiteral("");
    IFicheInfo* m_owner = nullptr;
    QPointer<QWidget> m_group;
    QVBoxLayout* m_box;
};
