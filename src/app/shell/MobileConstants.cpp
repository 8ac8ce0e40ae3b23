/*
 * Lists by hand the view and action ids that the header declares.
 */
#include "app/shell/MobileConstants.h"

QStringList MobileConstants::viewIds()
{
    return {APPLICATION_PICKER_VIEW, LOGIN_VIEW,       MAP_VIEW,       POI_VIEW,
            EXTRAS_VIEW,             INFOSHEET_VIEW,   RESULTS_VIEW,   PARAMETERS_VIEW,
            SERVICES_VIEW,           GEOCODING_VIEW,   STORAGE_MANAGEMENT_VIEW,
            OFFLINE_SETTINGS_VIEW,   OFFLINE_DATAS_VIEW, OFFLINE_SYNC_VIEW};
}

QStringList MobileConstants::actionIds()
{
    // Nothing derives this list from the constants: a new action id must be added here too, or
    // callers of this method will not see it.
    return {RESET_APP,        CONNECT_TO_WEB,      GET_ANONYMOUS_USER,
            CONNECT_SSO,      GET_FIRST_EXTENT,    GET_FUNCTIONALITIES,
            LOAD_PLUGINS,     LOAD_SERVICES,       LAUNCH_STARTUP_PROX_SEARCH,
            VALID_CURRENT_GEOCODING, GET_INFO_SHEET};
}
