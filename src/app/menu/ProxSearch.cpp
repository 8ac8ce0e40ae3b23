/*
 * Passes both setters through the inherited change(), giving it the property's name, the field and
 * the new value.
 */
#include "app/menu/ProxSearch.h"

ProxSearch::ProxSearch(QObject* parent) : MenuItem(parent) {}

ProxSearch::ProxSearch(const pugi::xml_node& item, QObject* parent) : MenuItem(item, parent) {}

void ProxSearch::setNumInExtent(int count)
{
    change(NUM_IN_EXTENT, m_numInExtent, count);
}

void ProxSearch::setDontRequestMe(bool dontRequest)
{
    change(DONT_REQUEST_ME, m_dontRequestMe, dontRequest);
}
