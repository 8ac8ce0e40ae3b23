#pragma once

#include "app/menu/MenuItem.h"

// One proximity search of points of interest.
class ProxSearch : public MenuItem {
    Q_OBJECT
    Q_PROPERTY(int numInExtent READ numInExtent WRITE setNumInExtent)
    Q_PROPERTY(bool dontRequestMe READ dontRequestMe WRITE setDontRequestMe)
public:
    static inline const QString NUM_IN_EXTENT = QStringLiteral("numInExtent");
    static inline const QString DONT_REQUEST_ME = QStringLiteral("dontRequestMe");

    explicit ProxSearch(QObject* parent = nullptr);
    explicit ProxSearch(const pugi::xml_node& item, QObject* parent = nullptr);

    // Markers this search shows in the current extent; a parent holds the sum
    // of its switched-on children.
    int numInExtent() const { return m_numInExtent; }
    void setNumInExtent(int count);
    // Never sent as a search (group entries).
    bool dontRequestMe() const { return m_dontRequestMe; }
    void setDontRequestMe(bool dontRequest);

private:
    int m_numInExtent = 0;
    bool m_dontRequestMe = false;
};
