#pragma once

#include <QString>

// A reference of a presentation tree: names one form element (a field's NAME
// or a joined table's name).
class IUIFicheInfoReference {
public:
    virtual ~IUIFicheInfoReference() = default;

    virtual QString id() const = 0;
    virtual void setId(const QString& id) = 0;
};
