#pragma once

#include "infosheet/rows/IUIFicheInfoElement.h"

#include <QList>
#include <QVariantList>

class InputValidator;

// A row: one field with its label cell and its value cell. Its values are a
// list of one element, a text or a ChoiceEntry (or nothing for a choice list
// without choice).
class IUIFicheInfoRow : public IUIFicheInfoElement {
public:
    virtual QString getType() const = 0;
    virtual QVariantList getValues() const = 0;
    virtual void setValues(const QVariantList& values) = 0;
    // The label as shown, with the offline mark; it names the field in the
    // validation messages.
    virtual QString getLabel() const = 0;
    virtual QString getTableName() const = 0;
    virtual void setTableName(const QString& name) = 0;
    virtual QList<InputValidator*> getValidators() const = 0;
    virtual bool getIsEditable() const = 0;
    virtual void setIsEditable(bool editable) = 0;
    // The label cell and the value cell (horizontal groups).
    virtual QWidget* getGridItem1() const = 0;
    virtual QWidget* getGridItem2() const = 0;
};
