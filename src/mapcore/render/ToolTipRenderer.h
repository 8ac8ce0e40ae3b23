#pragma once

#include "mapcore/render/EventRenderer.h"

#include <QString>

#include <functional>

class IToolTip;
class QGraphicsItem;

// An event renderer that shows a tooltip with the feature's attributes while the
// pointer is over a geometry of a tooltip layer.
class ToolTipRenderer : public EventRenderer {
    Q_OBJECT
public:
    static constexpr quint32 TIP_COLOR = 0xFF0000;
    static constexpr double TIP_ALPHA = 0.7;
    static inline const QString TIP_SHAPE = QStringLiteral("roundTip");
    static constexpr quint32 TEXT_COLOR = 0xFFFFFF;
    static constexpr int FONT_SIZE = 11;

    // Gives the application's one tooltip, creating it at the first call with
    // these settings; later calls give it unchanged (parent, tip colour, tip
    // alpha, shape, text colour, font size, advanced anti-aliasing).
    using ToolTipCreator =
        std::function<IToolTip*(QGraphicsItem*, quint32, double, const QString&, quint32, int, bool)>;
    static void setToolTipCreator(ToolTipCreator creator);

    explicit ToolTipRenderer(IMapView* view) : EventRenderer(view) {}

    // The shared tooltip, none while no creator is registered.
    IToolTip* getToolTipInstance();
    // Forgets the shared tooltip (tests).
    static void resetToolTipInstance();

protected:
    void rollOverHandler(PointerEvent& event) override;
    void rollOutHandler(PointerEvent& event) override;
};
