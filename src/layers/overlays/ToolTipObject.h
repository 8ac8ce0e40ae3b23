#pragma once

#include "mapcore/render/SurfaceItem.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class MapContainer;
class MapEvent;
class MapInputEvent;
class ToolTipConfiguration;
class ToolTipLayer;

// One hover zone of the server picture, in picture pixels: a circle, a filled
// polygon with its holes cut out, or an open line. It draws nothing at rest
// but still takes the pointer; lit up, it shows its outline and fill.
class ToolTipObject : public SurfaceItem {
    Q_OBJECT
public:
    static inline const QString CIRCLE = QStringLiteral("CIRCLE");
    static inline const QString POLYGON = QStringLiteral("POLY");
    static inline const QString POLYLINE = QStringLiteral("LINE");
    static constexpr double CIRCLE_RADIUS = 10;
    // Above the map's own listeners: the link is taken before the click's query.
    static constexpr int CLICK_PRIORITY = 3;

    ToolTipObject(ToolTipLayer* toolTipLayer, int id, const QStringList& coordinates, const QString& type,
                  const QString& text, std::shared_ptr<ToolTipConfiguration> configuration, bool isHole = false,
                  const QString& hyperlink = QString(""));
    ~ToolTipObject() override;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    // None when the answer named no layer.
    QString layerName() const { return m_layerName; }
    void setLayerName(const QString& name) { m_layerName = name; }
    const QList<QStringList>& holesCoord() const { return m_holesCoord; }
    void setHolesCoord(const QList<QStringList>& holes) { m_holesCoord = holes; }
    // The zone type text (QGraphicsItem::type is the item kind).
    QString zoneType() const { return m_type; }
    QString hyperlink() const { return m_hyperlink; }
    bool isHole() const { return m_isHole; }
    const QStringList& coordinates() const { return m_coordinates; }
    ToolTipConfiguration* configuration() const { return m_ttC.get(); }
    ToolTipLayer* getToolTipLayer() const { return m_toolTipLayer; }

    // Draws the zone and lets it take the pointer unless it is a hole.
    void init();
    // Stops listening to the pointer and to the map, and clears the drawing.
    void dispose();
    void highlightMe();
    void unHighlightMe();
    bool isHighlighted() const { return m_highlighted; }
    // Pointer entering, leaving and pressing; never for a hole.
    void setPointerInput(bool on);
    // Only while its layer lets it and it is enabled.
    bool takesPointerInput() const { return acceptHoverEvents(); }
    // Whether the last press armed the link for the press's end.
    bool isLinkArmed() const { return m_linkArmed; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void onClickedNoPan(MapEvent& event);
    void onPressEnded(MapInputEvent& event);
    void disarmLink();
    void applyPointerInput();
    // Whole pixel pairs of a COORD list; a last number without a partner is left out.
    static QList<QPointF> pairsOf(const QStringList& coordinates);
    void traceRings(const QList<QList<QPointF>>& rings);

    ToolTipLayer* m_toolTipLayer;
    int m_id;
    bool m_isHole;
    QList<QStringList> m_holesCoord;
    QString m_text;
    QString m_type;
    QString m_hyperlink;
    std::shared_ptr<ToolTipConfiguration> m_ttC;
    QString m_layerName;
    QStringList m_coordinates;
    QPointer<MapContainer> m_container;
    bool m_highlighted = false;
    bool m_linkArmed = false;
    bool m_pointerWanted = false;
};
