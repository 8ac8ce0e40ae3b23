#pragma once

#include <QString>

#include <memory>
#include <pugixml.hpp>

class IFicheInfo;
class QWidget;

// Every form element of a sheet or of the geocoding form: a row (one field)
// or a table (the records of a joined table). The parsed sheet holds its
// elements by shared pointer; the widgets an element hands out (its cells, its
// display object) are its own and it deletes those still alive when it dies.
class IUIFicheInfoElement {
public:
    virtual ~IUIFicheInfoElement() = default;

    // Builds the element from a "VALEUR_INFO", a table container "r" or a
    // geocoding field.
    virtual void loadXML(const pugi::xml_node& xml) = 0;
    // The field name (rows) or the table name (tables).
    virtual QString getName() const = 0;
    virtual void setName(const QString& name) = 0;
    // The sheet that shows the element; none for the geocoding form.
    virtual IFicheInfo* getOwner() const = 0;
    virtual void setOwner(IFicheInfo* sheet) = 0;
    // Releases what the element holds on the application (its listeners).
    virtual void dispose() = 0;

    // The widget that shows a table as a whole; a row answers none, its two
    // cells are placed one by one.
    virtual QWidget* getDisplayObject() const { return nullptr; }
};

using UIFicheInfoElementPtr = std::shared_ptr<IUIFicheInfoElement>;
