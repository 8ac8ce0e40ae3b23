/*
 * Names the screens and actions that events carry as plain text, so that the sender and the
 * receiver of a request need share only these ids. Ids are compared as whole, case-sensitive
 * strings, and an id that matches no comparison raises no compile error. A new id needs its
 * constant here and its entry in the matching list method.
 */
#pragma once

#include <QString>
#include <QStringList>

// Ids of the views and actions routed by the application object; each id is
// the text of its constant's name.
class MobileConstants {
public:
    static inline const QString APPLICATION_PICKER_VIEW = QStringLiteral("APPLICATION_PICKER_VIEW");
    static inline const QString LOGIN_VIEW = QStringLiteral("LOGIN_VIEW");
    // Requested with the data "init" after a first login, and again once the plugins are preloaded
    // on a later one.
    static inline const QString MAP_VIEW = QStringLiteral("MAP_VIEW");
    static inline const QString POI_VIEW = QStringLiteral("POI_VIEW");
    // Opened without data, this screen receives the current extras items.
    static inline const QString EXTRAS_VIEW = QStringLiteral("EXTRAS_VIEW");
    static inline const QString INFOSHEET_VIEW = QStringLiteral("INFOSHEET_VIEW");
    static inline const QString RESULTS_VIEW = QStringLiteral("RESULTS_VIEW");
    static inline const QString PARAMETERS_VIEW = QStringLiteral("PARAMETERS_VIEW");
    static inline const QString SERVICES_VIEW = QStringLiteral("SERVICES_VIEW");
    static inline const QString GEOCODING_VIEW = QStringLiteral("GEOCODING_VIEW");
    static inline const QString STORAGE_MANAGEMENT_VIEW = QStringLiteral("STORAGE_MANAGEMENT_VIEW");
    static inline const QString OFFLINE_SETTINGS_VIEW = QStringLiteral("OFFLINE_SETTINGS_VIEW");
    static inline const QString OFFLINE_DATAS_VIEW = QStringLiteral("OFFLINE_DATAS_VIEW");
    static inline const QString OFFLINE_SYNC_VIEW = QStringLiteral("OFFLINE_SYNC_VIEW");

    static inline const QString RESET_APP = QStringLiteral("RESET_APP");
    static inline const QString CONNECT_TO_WEB = QStringLiteral("CONNECT_TO_WEB");
    // Handled with CONNECT_SSO by OrvikMobileGP::executeLoginAction.
    static inline const QString GET_ANONYMOUS_USER = QStringLiteral("GET_ANONYMOUS_USER");
    static inline const QString CONNECT_SSO = QStringLiteral("CONNECT_SSO");
    static inline const QString GET_FIRST_EXTENT = QStringLiteral("GET_FIRST_EXTENT");
    // Dispatched on a later login, before the map is shown again.
    static inline const QString GET_FUNCTIONALITIES = QStringLiteral("GET_FUNCTIONALITIES");
    // Follows the retrieval of the functionalities.
    static inline const QString LOAD_PLUGINS = QStringLiteral("LOAD_PLUGINS");
    // Follows the plugin preload, on a first login only.
    static inline const QString LOAD_SERVICES = QStringLiteral("LOAD_SERVICES");
    static inline const QString LAUNCH_STARTUP_PROX_SEARCH = QStringLiteral("LAUNCH_STARTUP_PROX_SEARCH");
    static inline const QString VALID_CURRENT_GEOCODING = QStringLiteral("VALID_CURRENT_GEOCODING");
    static inline const QString GET_INFO_SHEET = QStringLiteral("GET_INFO_SHEET");

    // Marks the object id of a shape added offline; the addition hash follows.
    static inline const QString ID_ADDITION_PREFIX = QStringLiteral("ID_ADDITION_PREFIX_");

    // In their order of declaration.
    static QStringList viewIds();
    static QStringList actionIds();
};
