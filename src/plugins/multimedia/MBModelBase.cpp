/*
 * Each setter stores the answer first and dispatches its event afterwards, so listeners, which get
 * no payload, can read the new value from the getter.
 */
#include "plugins/multimedia/MBModelBase.h"

#include "plugins/multimedia/MBModelEvent.h"

MBModelBase::MBModelBase(QObject* parent) : ManagerBase(parent) {}

void MBModelBase::setRepertories(const XmlAnswer& repertories)
{
    m_repertories = repertories;
    MBModelEvent event(MBModelEvent::REPERTORIES_CHANGE);
    dispatchEvent(event);
}

void MBModelBase::setSelectedRepertory(const XmlAnswer& content)
{
    m_selectedRepertory = content;
    MBModelEvent event(MBModelEvent::SELECTED_REPERTORY_CHANGE);
    dispatchEvent(event);
}
