#pragma once

#include "infosheet/rows/IUIFicheInfoElement.h"

#include <QList>
#include <QString>

#include <memory>
#include <pugixml.hpp>

class IUIFicheInfoContainer;
class IUIFicheInfoReference;
class QWidget;

using UIFicheInfoContainerPtr = std::shared_ptr<IUIFicheInfoContainer>;
using UIFicheInfoReferencePtr = std::shared_ptr<IUIFicheInfoReference>;

// A node of a sheet's presentation tree (a layout, a tab, a fieldset): child
// containers and references to the form elements it shows.
class IUIFicheInfoContainer {
public:
    virtual ~IUIFicheInfoContainer() = default;

    virtual void addContainer(const UIFicheInfoContainerPtr& container) = 0;
    virtual void addIUIFicheInfoElement(const UIFicheInfoElementPtr& element) = 0;
    virtual void addChild(QWidget* child) = 0;
    virtual void addReference(const UIFicheInfoReferencePtr& reference) = 0;
    // Reads a presentation (sub)tree into `container`; a null node reads nothing.
    virtual void buildLayout(const pugi::xml_node& xml, IUIFicheInfoContainer* container, bool isEdition) = 0;

    virtual QString id() const = 0;
    virtual QString label() const = 0;
    virtual QList<UIFicheInfoContainerPtr> containers() const = 0;
    virtual QList<UIFicheInfoReferencePtr> references() const = 0;
    virtual QWidget* displayObject() const = 0;
    virtual bool hasChildren() const = 0;
    virtual void setId(const QString& id) = 0;
    virtual void setLabel(const QString& label) = 0;
    virtual void setHasChildren(bool hasChildren) = 0;
};
