#pragma once

#include "infosheet/layout/IUIFicheInfoLayout.h"
#include "infosheet/layout/UIFicheInfoContainerBase.h"

#include "mapcore/render/BaseStroke.h"

class UIFicheInfoLayoutOptions;

// The base placement of a sheet's form elements: one column of rows, each
// followed by a pair of separator lines, then the group of joined tables.
// It is the root of its presentation tree.
class UIFicheInfoLayoutBase : public IUIFicheInfoLayout {
public:
    // Turns the separators on; nothing in the system changes it.
    static inline bool SHOW_GRID_LINES = true;
    static constexpr quint32 GRID_BLACK = 0x000000;
    static constexpr quint32 GRID_GREY = 0x686A6A;
    static constexpr int ROW_GAP = 2;
    // Between the label cell and the value cell of a row laid out side by side.
    static constexpr int CELL_GAP = 8;
    // Marks the widgets a layout made in its group (columns, lines, spacer,
    // row holders): whatever is not so marked belongs to a form element.
    static inline const char* const LAYOUT_PART_PROPERTY = "uiFicheInfoLayoutPart";
    // Object names of the parts, so screens and tests can find them.
    static inline const QString ROWS_COLUMN = QStringLiteral("rowsColumn");
    static inline const QString TABLES_GROUP = QStringLiteral("tablesGroup");
    static inline const QString BOTTOM_SPACER = QStringLiteral("bottomSpacer");

    UIFicheInfoLayoutBase();

    const BaseStroke& lineBlackStroke() const { return m_lineBlackStroke; }
    const BaseStroke& lineGreyStroke() const { return m_lineGreyStroke; }

    void initLayout(const QList<UIFicheInfoElementPtr>& elements, QWidget* group,
                    const UIFicheInfoLayoutOptions& options) override;

    // Empties a group that a layout filled: the cells and tables of the form
    // elements are handed back (they are the elements' own), the rest goes.
    static void clearGroup(QWidget* group);

    // The tree: a layout is a plain container at its root.
    void addContainer(const UIFicheInfoContainerPtr& container) override { m_root.addContainer(container); }
    void addIUIFicheInfoElement(const UIFicheInfoElementPtr& element) override { m_root.addIUIFicheInfoElement(element); }
    void addChild(QWidget* child) override { m_root.addChild(child); }
    void addReference(const UIFicheInfoReferencePtr& reference) override { m_root.addReference(reference); }
    void buildLayout(const pugi::xml_node&, IUIFicheInfoContainer*, bool) override {}
    QString id() const override { return m_root.id(); }
    QString label() const override { return m_root.label(); }
    QList<UIFicheInfoContainerPtr> containers() const override { return m_root.containers(); }
    QList<UIFicheInfoReferencePtr> references() const override { return m_root.references(); }
    QWidget* displayObject() const override { return nullptr; }
    bool hasChildren() const override { return m_root.hasChildren(); }
    void setId(const QString& id) override { m_root.setId(id); }
    void setLabel(const QString& label) override { m_root.setLabel(label); }
    void setHasChildren(bool hasChildren) override { m_root.setHasChildren(hasChildren); }

protected:
    // Whether an element is placed; every one by default.
    virtual bool isShown(const IUIFicheInfoElement& element) const;

private:
    // A holder for the two cells of a row, beside or above each other.
    static QWidget* rowHolder(IUIFicheInfoElement& element);

    UIFicheInfoContainerBase m_root;
    BaseStroke m_lineBlackStroke;
    BaseStroke m_lineGreyStroke;
};
