#pragma once

#include "infosheet/layout/IUIFicheInfoContainer.h"

// A node of a presentation tree: its id and label, its child containers and
// its references, each in document order. It is never drawn.
class UIFicheInfoContainerBase : public IUIFicheInfoContainer {
public:
    UIFicheInfoContainerBase() = default;
    UIFicheInfoContainerBase(const UIFicheInfoContainerBase&) = default;
    UIFicheInfoContainerBase& operator=(const UIFicheInfoContainerBase&) = default;
    ~UIFicheInfoContainerBase() override;

    void addContainer(const UIFicheInfoContainerPtr& container) override;
    // A container shows nothing: elements and widgets handed to it are ignored.
    void addIUIFicheInfoElement(const UIFicheInfoElementPtr&) override {}
    void addChild(QWidget*) override {}
    void addReference(const UIFicheInfoReferencePtr& reference) override;
    // A plain container reads nothing; the presentation layout builds the tree.
    void buildLayout(const pugi::xml_node&, IUIFicheInfoContainer*, bool) override {}

    QString id() const override { return m_id; }
    QString label() const override { return m_label; }
    QList<UIFicheInfoContainerPtr> containers() const override { return m_containers; }
    QList<UIFicheInfoReferencePtr> references() const override { return m_references; }
    QWidget* displayObject() const override { return nullptr; }
    bool hasChildren() const override { return m_hasChildren; }
    void setId(const QString& id) override { m_id = id; }
    void setLabel(const QString& label) override { m_label = label; }
    void setHasChildren(bool hasChildren) override { m_hasChildren = hasChildren; }

private:
    QString m_id = QStringLiteral("");
    QString m_label = QStringLiteral("");
    QList<UIFicheInfoContainerPtr> m_containers;
    QList<UIFicheInfoReferencePtr> m_references;
    bool m_hasChildren = false;
};
