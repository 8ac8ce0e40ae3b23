#pragma once

#include "mapcore/render/BaseStroke.h"

#include <QWidget>

class JoinData;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The block of one joined record: a header row (folding arrow and the
// table's name) over the record's lines, then two separator lines. A tap on
// the header shows or hides the lines; the arrow points right while they are
// shown and down while they are hidden.
class JoinTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int LEFT_INSET = 10;

    JoinTable(const BaseStroke& lineBlackStroke, const BaseStroke& lineGreyStroke, QWidget* parent = nullptr);

    QWidget* identContainer() const { return m_identContainer; }
    QLabel* expand() const { return m_expand; }
    QLabel* ident() const { return m_ident; }
    QWidget* dataContainer() const { return m_dataContainer; }

    void setIdent(const QString& text);
    void addData(JoinData* line);
    QList<JoinData*> lines() const;
    // Inserted first in the header row; its taps do not fold the block.
    void setInfoIcon(QAbstractButton* icon);
    QAbstractButton* infoIcon() const { return m_infoIcon; }

    bool isExpanded() const { return m_expanded; }
    // Shows or hides the lines, as a tap on the header does.
    void toggle();
    // The arrow's side for a density class: 48 at 320, 32 at 240, else 16.
    static int arrowSize(int density);
    // True while the arrow shows its down shape.
    bool showsDownArrow() const { return !m_expanded; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateArrow();

    QWidget* m_identContainer;
    QHBoxLayout* m_identBox;
    QLabel* m_expand;
    QLabel* m_ident;
    QWidget* m_dataContainer;
    QVBoxLayout* m_dataBox;
    QAbstractButton* m_infoIcon = nullptr;
    bool m_expanded = true;
    bool m_pressed = false;
};
