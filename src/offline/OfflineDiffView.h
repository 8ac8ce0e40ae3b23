#pragma once

#include "app/shell/View.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QList>

#include <memory>

class BackButton;
class InfoSheetPersistorManager;
class QVBoxLayout;
class UIFicheInfoRowWithTwoLabels;

// "Modifications": the fields of one pending attribute edit whose values
// still wait to be sent, one read-only row per field under its title, with
// the value that will be sent. The screen's data is the edit.
class OfflineDiffView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Modifications");
    static inline const QString YES = QStringLiteral("oui");
    static inline const QString NO = QStringLiteral("non");
    static constexpr int ROW_GAP = 2;
    static constexpr int ROW_HEIGHT = 44;

    explicit OfflineDiffView(InfoSheetPersistorManager* sheets, QWidget* parent = nullptr);
    ~OfflineDiffView() override;

    // The rows shown, in order.
    QList<UIFicheInfoRowWithTwoLabels*> rows() const;
    QWidget* header() const { return m_header; }

protected:
    void dataChanged() override;

private:
    void build(const ModifGeomEditionPtr& edit);
    void addRow(std::unique_ptr<UIFicheInfoRowWithTwoLabels> row);

    InfoSheetPersistorManager* m_sheets;
    BackButton* m_backButton;
    QWidget* m_header;
    QWidget* m_group;
    QVBoxLayout* m_groupLayout;
    std::vector<std::unique_ptr<UIFicheInfoRowWithTwoLabels>> m_rows;
};
