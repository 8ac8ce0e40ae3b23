#pragma once

#include "map/DisplayMarker.h"

// The marker of a search result: a drawn pin with the result's name (and
// value) as tooltip.
class BasicResultMarker : public DisplayMarker<IMarker> {
public:
    static inline const QString CAST_ERROR = QStringLiteral("Impossible de caster le model en SearchResultModel");
    static constexpr double SIZE = 27;

    explicit BasicResultMarker(QGraphicsItem* parent = nullptr);

    // nameRech + "||" + champGeo at each read; null without a model.
    QString uniqueId() const override;
    MarkerModel model() const override { return m_model; }
    // Anything but a search result leaves no model (logged).
    void setModel(const MarkerModel& model) override;
    double centerX() const override;
    double centerY() const override;

    // A pin of the given side, tip at the middle of its bottom edge.
    static QImage drawnPin(int side, const QColor& color);

private:
    MarkerModel m_model;
};
