/*
 * Turns the totals of a geometry report into lines of the confirmation popup. setReport() empties
 * the list layout and calls addPart() for each kind of change. A line takes its picture from the
 * stored pins as it is built, so pins set later show only with the next report.
 */
#include "map/editing/ModifGeomReportPopUp.h"

#include "map/editing/ModifGeomReportPopUpPart.h"
#include "mapcore/exchange/ModifGeomReport.h"

#include <QLayoutItem>
#include <QVBoxLayout>

ModifGeomReportPopUp::ModifGeomReportPopUp(QWidget* parent)
    : ConfirmPopUpBase(parent)
{
}

ModifGeomReportPopUp::~ModifGeomReportPopUp() = default;

void ModifGeomReportPopUp::setPinPictures(const QImage& added, const QImage& edited, const QImage& deleted)
{
    m_pictures = {{ModifGeomReportPopUpPart::TYPE_ADDED, added},
                  {ModifGeomReportPopUpPart::TYPE_EDITED, edited},
                  {ModifGeomReportPopUpPart::TYPE_DELETED, deleted}};
}

void ModifGeomReportPopUp::setReport(std::shared_ptr<ModifGeomReport> report)
{
    m_report = std::move(report);
    // The empty report is already stored here, so report() returns none while the old lines stay
    // on show.
    if (!m_report)
        return;
    while (QLayoutItem* item = vg()->takeAt(0)) {
        // takeAt() gives up the layout item but leaves its widget alive under its parent, so both
        // are deleted.
        delete item->widget();
        delete item;
    }
    addPart(ModifGeomReportPopUpPart::TYPE_ADDED, m_report->added().total(), ADD_TEXT, ADDS_TEXT);
    addPart(ModifGeomReportPopUpPart::TYPE_EDITED, m_report->edited().total(), EDIT_TEXT, EDITS_TEXT);
    addPart(ModifGeomReportPopUpPart::TYPE_DELETED, m_report->deleted().total(), DELETE_TEXT, DELETES_TEXT);
    if (isOpen())
        repositionMe();
}

QList<ModifGeomReportPopUpPart*> ModifGeomReportPopUp::parts() const
{
    QList<ModifGeomReportPopUpPart*> lines;
    for (int i = 0; i < vg()->count(); ++i)
        if (auto* part = qobject_cast<ModifGeomReportPopUpPart*>(vg()->itemAt(i)->widget()))
            lines.append(part);
    return lines;
}

void ModifGeomReportPopUp::addPart(const QString& type, int total, const QString& one, const QString& many)
{
    if (total <= 0)
        return;
    // The texts begin with their own space: 1 gives "1 élément ajouté", 3 gives "3 éléments
    // ajoutés".
    const QString title = QString::number(total) + (total > 1 ? many : one);
    vg()->addWidget(new ModifGeomReportPopUpPart(type, title, m_pictures.value(type), listContainer()));
}
