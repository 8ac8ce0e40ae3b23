/*
 * Builds an edit event from its type alone; clone carries nothing else.
 */
#include "map/editing/ModifGeomManagerEvent.h"

ModifGeomManagerEvent::ModifGeomManagerEvent(const QString& type)
    : Event(type, false, false)
{
}

std::unique_ptr<Event> ModifGeomManagerEvent::clone() const
{
    return std::make_unique<ModifGeomManagerEvent>(type());
}
