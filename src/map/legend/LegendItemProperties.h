/*
 * Keeps the display settings of a legend entry and sends each write through
 * ObservableFields::change, which stores a differing value and then announces it. The string
 * passed to change is the field name listeners receive, so renaming one breaks whoever compares
 * against it. The setters check no ranges and do not relate one field to another.
 */
#pragma once

#include "map/legend/ObservableFields.h"

#include <QString>

// Display settings of one legend entry; every setter announces its change.
class LegendItemProperties : public ObservableFields {
public:
    static constexpr double DEFAULT_ZOOM_MAX = 10000000000000.0;
    static constexpr int DEFAULT_ICON_SIZE = 16;

    double zoomMin() const { return m_zoomMin; }
    // On a new object setZoomMin(0) is silent because the value is already 0; setZoomMin(500)
    // stores 500, then announces "zoomMin" with old value 0 and new value 500.
    void setZoomMin(double value) { change(QStringLiteral("zoomMin"), m_zoomMin, value); }
    double zoomMax() const { return m_zoomMax; }
    void setZoomMax(double value) { change(QStringLiteral("zoomMax"), m_zoomMax, value); }
    bool visible() const { return m_visible; }
    void setVisible(bool value) { change(QStringLiteral("visible"), m_visible, value); }
    bool printable() const { return m_printable; }
    void setPrintable(bool value) { change(QStringLiteral("printable"), m_printable, value); }
    bool visibleAtScale() const { return m_visibleAtScale; }
    void setVisibleAtScale(bool value) { change(QStringLiteral("visibleAtScale"), m_visibleAtScale, value); }
    bool visibleLegend() const { return m_visibleLegend; }
    void setVisibleLegend(bool value) { change(QStringLiteral("visibleLegend"), m_visibleLegend, value); }
    bool visibleDetails() const { return m_visibleDetails; }
    void setVisibleDetails(bool value) { change(QStringLiteral("visibleDetails"), m_visibleDetails, value); }
    const QString& metalink() const { return m_metalink; }
    // The field starts as a null string, so setting an empty but non-null one still counts as a
    // change.
    void setMetalink(const QString& value) { change(QStringLiteral("metalink"), m_metalink, value); }
    int iconWidth() const { return m_iconWidth; }
    // Width and height are announced separately: a listener called for the width still reads the
    // previous height when the height is set second.
    void setIconWidth(int value) { change(QStringLiteral("iconWidth"), m_iconWidth, value); }
    int iconHeight() const { return m_iconHeight; }
    void setIconHeight(int value) { change(QStringLiteral("iconHeight"), m_iconHeight, value); }
    const QString& iconPath() const { return m_iconPath; }
    void setIconPath(const QString& value) { change(QStringLiteral("iconPath"), m_iconPath, value); }
    bool canBeDeleted() const { return m_canBeDeleted; }
    void setCanBeDeleted(bool value) { change(QStringLiteral("canBeDeleted"), m_canBeDeleted, value); }
    bool canTick() const { return m_canTick; }
    void setCanTick(bool value) { change(QStringLiteral("canTick"), m_canTick, value); }
    bool isSnappable() const { return m_isSnappable; }
    void setIsSnappable(bool value) { change(QStringLiteral("isSnappable"), m_isSnappable, value); }

private:
    // These initial values are set without change(), so building an object announces nothing.
    double m_zoomMin = 0;
    double m_zoomMax = DEFAULT_ZOOM_MAX;
    bool m_visible = false;
    bool m_printable = false;
    bool m_visibleAtScale = false;
    bool m_visibleLegend = false;
    bool m_visibleDetails = false;
    QString m_metalink;
    int m_iconWidth = DEFAULT_ICON_SIZE;
    int m_iconHeight = DEFAULT_ICON_SIZE;
    QString m_iconPath;
    bool m_canBeDeleted = false;
    bool m_canTick = true;
    bool m_isSnappable = true;
};
