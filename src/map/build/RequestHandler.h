#pragma once

#include "map/build/RequestHandlerBase.h"

#include <array>
#include <optional>

// Asks the map server for the image of every new extent ("BuildMap"), or,
// offline, only works out the scale bar locally.
class RequestHandler : public RequestHandlerBase {
    Q_OBJECT
public:
    // Bar lengths of the offline scale bar, in map units (metres).
    static constexpr std::array<double, 30> DEFINED_SCALES{
        0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.5,   1,     2,     5,      10,     20,     30,
        40,    50,    100,   150,  200,  500,  1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000};
    // Width the offline bar aims at, in pixels.
    static constexpr double TARGET_BAR_PIXELS = 80;

    struct ScaleBar {
        QString label;
        // Whole pixels, before rounding down to an even width.
        int width = 0;
    };

    explicit RequestHandler(MapContainer* container, QObject* parent = nullptr);

    // While set, the next request selects these objects ("SELECT" mode).
    const QString& searchName() const { return m_searchName; }
    void setSearchName(const QString& name) { m_searchName = name; }
    // Object ids joined by "@".
    const QString& alphaJs() const { return m_alphaJs; }
    void setAlphaJs(const QString& ids) { m_alphaJs = ids; }

    // Nothing while locked; offline only the scale bar; online one "BuildMap".
    void getMapFromExtent(const MapExtent& extent) override;
    // The answer of a selection request: only moves the map to its extent.
    void readSelectAnswer(const pugi::xml_node& answer);

    // The bar for an extent shown over a width in pixels; none when the
    // length falls outside the table.
    static std::optional<ScaleBar> calculateBestScale(double extentWidth, double widthPixels);
    // The label of a bar length: "500 m", "1 km", "10 cm", "5 mm".
    static QString getMaxScaleValue(double length);

private:
    void updateOfflineScaleBar(const MapExtent& extent);

    QString m_searchName;
    QString m_alphaJs;
};
