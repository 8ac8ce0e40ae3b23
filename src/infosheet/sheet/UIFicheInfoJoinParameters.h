#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class IFicheInfo;

// The join of one joined table, handed with the requests for a joined sheet:
// the join field, the joined sheet, the value a new record takes, the table,
// and the sheet that shows the table (the opener, reloaded after a save).
class UIFicheInfoJoinParameters {
public:
    QString joinfield = QStringLiteral("");
    QString joininfosheet = QStringLiteral("");
    QString joinvalue = QStringLiteral("");
    QString tablefrom = QStringLiteral("");

    // None once the opener's widget is gone.
    IFicheInfo* opener() const;
    void setOpener(IFicheInfo* opener);

private:
    IFicheInfo* m_opener = nullptr;
    QPointer<QWidget> m_openerWidget;
    bool m_guarded = false;
};

using UIFicheInfoJoinParametersPtr = std::shared_ptr<UIFicheInfoJoinParameters>;
