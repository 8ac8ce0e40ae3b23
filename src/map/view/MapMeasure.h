#pragma once

#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/ShapeInformations.h"

#include <QLocale>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <optional>

class AddFeatureMacroCommand;
class MapContainer;
class MapEvent;
class MapManagerBase;
class QLabel;
class ShapeInformationsEvent;

// Measuring on the map screen: a line or a polygon drawn tap by tap on a draw
// layer of its own, and the label that shows its length (or perimeter) and
// area. The screen switches its state and the marker sets; this class deals
// with the map.
class MapMeasure : public QObject {
    Q_OBJECT
public:
    static inline const QString MEASURE_LAYER_NAME = QStringLiteral("MEASURE_LAYER_NAME");
    static inline const QString MEASURE_TYPE_DISTANCE = QStringLiteral("measureTypeDistance");
    static inline const QString MEASURE_TYPE_SURFACE = QStringLiteral("measureTypeSurface");
    static inline const QString DISTANCE_LABEL = QStringLiteral("Distance");
    static inline const QString SURFACE_LABEL = QStringLiteral("Surface");
    static inline const QString TYPE_LIST_TITLE = QStringLiteral("Type de mesure");
    static inline const QString START_TOAST = QStringLiteral("Tracez une ligne ou un polygone pour obtenir les mesures");
    static inline const QString NO_MAP_LOG = QStringLiteral("Impossible de mesurer: la carte n'est pas construite");
    static inline const QString NO_VALUE = QStringLiteral("-");
    static inline const QString SEPARATOR = QStringLiteral(" / ");

    static constexpr int DISTANCE = GeometryType::LINESTRING;
    static constexpr int SURFACE = GeometryType::POLYGON;
    // From the start of a measurement to its first shape.
    static constexpr int START_DELAY = 200;
    // Tests shorten it.
    static inline int startDelay = START_DELAY;

    explicit MapMeasure(QObject* parent = nullptr);
    ~MapMeasure() override;

    // The map manager gives the map widget, its builder and its command manager.
    void setMapManager(MapManagerBase* manager);
    MapManagerBase* mapManager() const;
    // The title label of the measure state; it shows the result.
    void setResultLabel(QLabel* label);

    // The draw layer, the listening and, a moment later, the first shape.
    // False (logged) while there is no map to draw on.
    bool start();
    // Stops listening and takes the layer, with its shape, off the map.
    void stop();
    bool isMeasuring() const { return m_measuring; }

    // A new empty shape of that type, the previous one deleted.
    void startMeasureGeometry(int type);
    void onMeasureTypeDistance();
    void onMeasureTypeSurface();
    // Appends a vertex (map units) to the shape; nothing before the first shape.
    void addMeasureSysPoint(const QPointF& point);
    // Rewrites the label from the last shape information.
    void refreshDrawInformations();

    int currentMeasureType() const { return m_currentMeasureType; }
    const std::optional<ShapeInformations>& shapeInformations() const { return m_shapeInformations; }
    std::shared_ptr<AddFeatureMacroCommand> macroCommand() const { return m_macroCommand; }
    // The label's text; empty before any information.
    const QString& resultText() const { return m_resultText; }

    // The entries of the type list, distance first ("id" and "label").
    static QVariantList measureTypeEntries();

    // The label text: the length part and the area part joined by " / ".
    static QString measureText(const ShapeInformations& informations, const QString& measureUnit,
                               const QLocale& numberFormatter);
    // Metres, three decimals with a point, "km" above 1000; "-" for -1.
    static QString lengthText(double perimeter);
    // Square metres, written by the formatter in the units of measureUnit; "-" for -1.
    static QString areaText(double surface, const QString& measureUnit, const QLocale& numberFormatter);
    // The screen's formatter for areas.
    static QLocale frenchNumberFormatter();

private:
    MapContainer* mapContainer() const;
    void listen(bool on);
    void onShapeInformations(ShapeInformationsEvent& event);
    void onClickedNoPan(MapEvent& event);
    void dropPreviousShape();
    void showText(const QString& text);

    QPointer<MapManagerBase> m_mapManager;
    QPointer<QLabel> m_resultLabel;
    QPointer<MapContainer> m_listened;
    int m_currentMeasureType = DISTANCE;
    std::shared_ptr<AddFeatureMacroCommand> m_macroCommand;
    std::optional<ShapeInformations> m_shapeInformations;
    QLocale m_numberFormatter;
    QString m_resultText;
    QTimer m_startTimer;
    bool m_measuring = false;
};
