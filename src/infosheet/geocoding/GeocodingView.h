#pragma once

#include "app/shell/View.h"
#include "infosheet/geocoding/GeocodingController.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class QPushButton;
class QVBoxLayout;

// "Détails sur l'édition": the geocoding form of the shape being geocoded,
// its rows one under the other, with a valid and a cancel button. The data
// is the list of rows, which the geocoding controller keeps: the screen hands
// them back when it goes, with the values entered.
class GeocodingView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Détails sur l'édition");
    static constexpr int ROW_PADDING = 10;
    static constexpr int ROW_GAP = 10;
    static inline const QColor FIRST_LINE_COLOR = QColor(Qt::black);
    static inline const QColor SECOND_LINE_COLOR = QColor(0x99, 0x99, 0x99);

    explicit GeocodingView(QWidget* parent = nullptr);
    ~GeocodingView() override;

    QWidget* ficheInfo() const { return m_ficheInfo; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* validButton() const { return m_validButton; }
    // The separator lines, in order (two between each pair of rows).
    QList<QWidget*> lines() const { return m_lines; }

    // The form stays until cancel or a successful validation.
    bool backKeyPressed() override { return true; }

    void valid();
    void cancel();

protected:
    void dataChanged() override;

private:
    void addLine(const QColor& color);

    QWidget* m_ficheInfo;
    QVBoxLayout* m_rowsLayout;
    QPushButton* m_cancelButton;
    QPushButton* m_validButton;
    QList<QWidget*> m_lines;
    // The cells of the rows, handed back to their rows when the screen goes.
    QList<QPointer<QWidget>> m_cells;
    bool m_built = false;
};
