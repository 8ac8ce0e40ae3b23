#pragma once

#include "map/markers/MarkerClusterFields.h"

// A marker without a display object of its own: the bitmap managers paint its
// pin into their bitmap at (x, y) and hit-test the middle of that rectangle.
class NonGraphicMarker : public MarkerClusterFields<IMarkerClusterizable> {
public:
    static inline const QString CAST_ERROR = QStringLiteral("Impossible de caster le model");

    NonGraphicMarker();
    ~NonGraphicMarker() override;

    MarkerManagerBase* manager() const override { return m_manager; }
    void setManager(MarkerManagerBase* manager) override { m_manager = manager; }
    MarkerModel model() const override { return m_model; }
    // A search result or a vertex copies its position; a proximity result
    // leaves it unset, so that it is read from its srm at every read.
    void setModel(const MarkerModel& model) override;
    // The cluster centre while clustered, else the stored value, else the
    // model's srm position.
    double centerX() const override;
    double centerY() const override;
    // Vertex markers are moved this way; -1 means unset.
    void setCenterX(double x) { m_centerX = x; }
    void setCenterY(double y) { m_centerY = y; }
    double startX() const override { return m_startX; }
    void setStartX(double x) override { m_startX = x; }
    double startY() const override { return m_startY; }
    void setStartY(double y) override { m_startY = y; }
    // The pin stands on its point: the middle of its bottom edge.
    double offsetX() const override;
    double offsetY() const override;
    bool isVisible() const override { return m_visible; }
    void setVisible(bool visible) override { m_visible = visible; }
    double height() const override { return m_height; }
    void setHeight(double height) override { m_height = height; }
    double width() const override { return m_width; }
    void setWidth(double width) override { m_width = width; }
    bool includeInLayout() const override { return m_includeInLayout; }
    void setIncludeInLayout(bool include) override { m_includeInLayout = include; }
    double x() const override { return m_x; }
    void setX(double x) override { m_x = x; }
    double y() const override { return m_y; }
    void setY(double y) override { m_y = y; }

    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

private:
    MarkerManagerBase* m_manager = nullptr;
    MarkerModel m_model;
    double m_centerX = -1;
    double m_centerY = -1;
    double m_startX = 0;
    double m_startY = 0;
    bool m_highlighted = false;
    bool m_visible = true;
    double m_width = 0;
    double m_height = 0;
    bool m_includeInLayout = true;
    double m_x = 0;
    double m_y = 0;
};
