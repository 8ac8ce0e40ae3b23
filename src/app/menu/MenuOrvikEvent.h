/*
 * Defines an event that carries an optional menu entry along with its type string. The type says
 * what is requested and the entry says for which item, so a listener reads both. Copies made by
 * clone() refer to the same entry.
 */
#pragma once

#include "app/menu/MenuItem.h"
#include "protocol/events/Event.h"

#include <QString>
#include <QVariant>

// A menu request, broadcast on the bus.
class MenuOrvikEvent : public Event {
public:
    static inline const QString ON_SEARCH_REQUESTED = QStringLiteral("onSearchRequested");
    static inline const QString ON_ANALYSIS_REQUESTED = QStringLiteral("onAnalysisRequested");
    static inline const QString ON_STATISTIC_REQUESTED = QStringLiteral("onStatisticRequested");
    static inline const QString ON_DASHBOARD_REQUESTED = QStringLiteral("onDashboardRequested");
    static inline const QString ON_MODIF_GEOM_REQUESTED = QStringLiteral("onModifGeomRequested");
    static inline const QString ON_PLUGIN_REQUESTED = QStringLiteral("onPluginRequested");
    static inline const QString ON_GEOCODING_REQUESTED = QStringLiteral("onGeocodingRequested");
    static inline const QString ON_HELP = QStringLiteral("onHelp");
    static inline const QString ON_RESET_HELP = QStringLiteral("onResetHelp");

    // With the type alone, this overload is chosen and the event has no entry.
    explicit MenuOrvikEvent(const QString& type, MenuItemPtr menuItem = nullptr, bool bubbles = false,
                            bool cancelable = false);
    // The entry is the argument when it holds one, otherwise none.
    MenuOrvikEvent(const QString& type, const QVariant& argument, bool bubbles = false, bool cancelable = false);

    // Null when no entry was given, so test it before use.
    const MenuItemPtr& menuItem() const { return m_menuItem; }

    std::unique_ptr<Event> clone() const override;

private:
    // Shared ownership: the entry lives at least as long as the event.
    MenuItemPtr m_menuItem;
};
