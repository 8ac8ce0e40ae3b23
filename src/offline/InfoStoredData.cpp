/*
 * Stores the details text and tells listeners only when it differs.
 */
#include "offline/InfoStoredData.h"

void InfoStoredData::setDetails(const QString& details)
{
    if (details == m_details)
        return;
    m_details = details;
    Event changed(DETAILS_CHANGED);
    dispatchEvent(changed);
}
