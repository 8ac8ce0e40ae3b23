#pragma once

#include "protocol/ui/ConfirmPopUpBase.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class ModifGeomReport;
class ModifGeomReportPopUpPart;

// The confirmation of a geometry validation: one line per kind of change
// (added, edited, deleted) that counted something, in that order, each with
// the pin picture of its kind. "OK" closes with "ok", "Annuler" with "cancel".
class ModifGeomReportPopUp : public ConfirmPopUpBase {
    Q_OBJECT
public:
    static inline QString ADD_TEXT = QStringLiteral(" élément ajouté");
    static inline QString ADDS_TEXT = QStringLiteral(" éléments ajoutés");
    static inline const QString EDIT_TEXT = QStringLiteral(" élément édité");
    static inline const QString EDITS_TEXT = QStringLiteral(" éléments édités");
    static inline const QString DELETE_TEXT = QStringLiteral(" élément supprimé");
    static inline const QString DELETES_TEXT = QStringLiteral(" éléments supprimés");

    explicit ModifGeomReportPopUp(QWidget* parent = nullptr);
    ~ModifGeomReportPopUp() override;

    // The pins of the vertex markers, by line type; set before the report.
    void setPinPictures(const QImage& added, const QImage& edited, const QImage& deleted);
    const std::shared_ptr<ModifGeomReport>& report() const { return m_report; }
    // Rebuilds the lines; none leaves them as they are.
    void setReport(std::shared_ptr<ModifGeomReport> report);
    QList<ModifGeomReportPopUpPart*> parts() const;

private:
    void addPart(const QString& type, int total, const QString& one, const QString& many);

    std::shared_ptr<ModifGeomReport> m_report;
    QHash<QString, QImage> m_pictures;
};
