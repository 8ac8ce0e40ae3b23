#pragma once

#include <QList>

#include <pugixml.hpp>

// A joined-record table that new records can be added to from its sheet.
class IUIFicheInfoJoinComponent {
public:
    virtual ~IUIFicheInfoJoinComponent() = default;

    // Shows the button that adds a record to the joined table.
    virtual void addButton() = 0;
    // The "ITEMJOIN" elements of its table.
    virtual void setJoinInfo(const QList<pugi::xml_node>& joins) = 0;
};
