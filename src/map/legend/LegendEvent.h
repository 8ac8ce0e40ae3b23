#pragma once

#include "map/legend/LegendItem.h"
#include "protocol/events/Event.h"

#include <QString>
#include <QVariant>

// A request about one legend entry. According to its type it carries one
// value after the entry: the ctrl key of a toggle, an opacity, or a visibility.
class LegendEvent : public Event {
public:
    static inline const QString ON_DELETE_LEGENDITEM = QStringLiteral("onDeleteLegendItem");
    static inline const QString ON_DELETE_ANALYSIS = QStringLiteral("onDeleteAnalysis");
    static inline const QString ON_DELETE_DRAW_LAYER = QStringLiteral("onDeleteDrawLayer");
    static inline const QString ON_DRAW_LAYER_ADDED = QStringLiteral("onDrawLayerAdded");
    static inline const QString ON_TOGGLE_SNAPPABLE = QStringLiteral("onToggleSnappable");
    static inline const QString ON_LAYER_PROPERTIES = QStringLiteral("onLayerProperties");
    static inline const QString ON_UPDATE_LEGEND = QStringLiteral("onUpdateLegend");
    static inline const QString ON_TOGGLE_VISIBILITY = QStringLiteral("onToggleVisibility");
    static inline const QString ON_LAYER_OPACITY_CHANGE = QStringLiteral("onLayerOpacityChange");
    static inline const QString ON_LAYER_OPACITY_SET = QStringLiteral("onLayerOpacitySet");
    static inline const QString ON_LEGEND_COMPLETE = QStringLiteral("onLegendComplete");
    static inline const QString SET_LAYER_VISIBLE = QStringLiteral("setLayerVisible");

    // `value` goes to the field that the type carries; the others keep their defaults.
    LegendEvent(const QString& type, LegendItemPtr legendItem, const QVariant& value = QVariant());

    const LegendItemPtr& legendItem() const { return m_legendItem; }
    void setLegendItem(LegendItemPtr item) { m_legendItem = std::move(item); }
    bool ctrlPressed() const { return m_ctrlPressed; }
    double opacityValue() const { return m_opacityValue; }
    bool isLayerVisible() const { return m_isLayerVisible; }

    std::unique_ptr<Event> clone() const override;

private:
    LegendItemPtr m_legendItem;
    bool m_ctrlPressed = false;
    double m_opacityValue = 1;
    bool m_isLayerVisible = false;
};
