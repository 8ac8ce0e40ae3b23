#pragma once

#include "app/menu/MenuItem.h"

#include <QString>

#include <pugixml.hpp>

class EventDispatcher;

// What the extras list, the legend and the searches need of the analysis
// manager. Name is the analysis's label, type its type code.
class IAnalysisManager {
public:
    virtual ~IAnalysisManager() = default;

    virtual void launchAnalysis(const QString& name, int type, bool filterMode) = 0;
    virtual void removeAnalysis(const QString& name) = 0;
    // Replaces the entry's children with the classes (ITEMANALYSE children) of
    // a legend's COUCHE element; `withEvent` announces them ("onAddChildren").
    virtual void fillMenuItemsForItemAnalysisNode(const MenuItemPtr& entry, const pugi::xml_node& layer,
                                                  bool withEvent = true) = 0;
    // Where "onAddChildren" is dispatched.
    virtual EventDispatcher* eventSource() = 0;

    // The first COUCHE element at any depth of a legend whose "libelle" is the
    // label; a null node when there is none.
    static pugi::xml_node findLegendLayer(const pugi::xml_node& legend, const QString& label);
};
