#pragma once

#include "map/markers/DisplayMarker.h"

// A display marker that stands for one search result (a result, the device
// position): its id and position are read from the result at each read.
class ResultDisplayMarker : public DisplayMarker<IMarker> {
public:
    static inline const QString CAST_ERROR = QStringLiteral("Impossible de caster le model en SearchResultModel");

    using DisplayMarker::DisplayMarker;

    // nameRech + "||" + champGeo; null without a model.
    QString uniqueId() const override;
    MarkerModel model() const override { return m_model; }
    // Anything but a search result leaves no model (logged).
    void setModel(const MarkerModel& model) override;
    double centerX() const override;
    double centerY() const override;

protected:
    // After a result was taken.
    virtual void resultSet(const SearchResultModel&) {}

private:
    MarkerModel m_model;
};
