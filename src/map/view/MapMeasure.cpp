/*
 * Measures shapes drawn on a layer of its own and writes their length and area to a label. start()
 * makes the layer, listens to the map and, after a delay, opens a macro command for the shape.
 * Clicks and device positions then add points through addMeasureSysPoint(), and the shape events
 * that come back from the map are formatted into the label. stop() ends the listening and removes
 * the layer. Calls that find no map do nothing, or return false in the case of start().
 */
#include "map/view/MapMeasure.h"

#include "app/config/CapabilitiesConfig.h"
#include "map/build/IMapBuilder.h"
#include "map/build/MapManagerBase.h"
#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/AddPointCommand.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/vector/Point.h"
#include "mapcore/vector/ShapeInformationsEvent.h"
#include "protocol/log/DebugLogger.h"

#include <QLabel>

#include <cmath>

MapMeasure::MapMeasure(QObject* parent) : QObject(parent), m_numberFormatter(frenchNumberFormatter())
{
    m_startTimer.setSingleShot(true);
    // The type is read when the timer fires, so a choice made during the delay counts.
    connect(&m_startTimer, &QTimer::timeout, this, [this] { startMeasureGeometry(m_currentMeasureType); });
}

MapMeasure::~MapMeasure()
{
    listen(false);
}

void MapMeasure::setMapManager(MapManagerBase* manager)
{
    m_mapManager = manager;
}

MapManagerBase* MapMeasure::mapManager() const
{
    return m_mapManager.data();
}

void MapMeasure::setResultLabel(QLabel* label)
{
    m_resultLabel = label;
    // A new label gets the last text at once; null detaches the label while the text is still
    // kept.
    if (m_resultLabel)
        m_resultLabel->setText(m_resultText);
}

MapContainer* MapMeasure::mapContainer() const
{
    return m_mapManager ? m_mapManager->mapContainer() : nullptr;
}

QLocale MapMeasure::frenchNumberFormatter()
{
    return QLocale(QLocale::French, QLocale::France);
}

// --- Start and stop ---

bool MapMeasure::start()
{
    MapContainer* map = mapContainer();
    IMapBuilder* builder = m_mapManager ? m_mapManager->mapBuilder() : nullptr;
    if (!map || !builder) {
        DebugLogger::warn(NO_MAP_LOG, this, QStringLiteral("start"));
        return false;
    }
    // A second start keeps the layer it made.
    if (!map->layerManager()->getLayerById(MEASURE_LAYER_NAME))
        builder->addDrawLayerOnTop(MEASURE_LAYER_NAME, false);
    // The layer has to exist before it is selected, so this follows its creation.
    m_mapManager->selectLayerById(MEASURE_LAYER_NAME);
    m_measuring = true;
    listen(true);
    m_startTimer.start(startDelay);
    return true;
}

void MapMeasure::stop()
{
    // The timer goes first, so that a delayed start cannot open a shape after the measurement has
    // ended.
    m_startTimer.stop();
    listen(false);
    m_measuring = false;
    if (MapContainer* map = mapContainer())
        if (map->layerManager()->getLayerById(MEASURE_LAYER_NAME))
            map->layerManager()->removeLayerById(MEASURE_LAYER_NAME);
}

void MapMeasure::listen(bool on)
{
    // The old registration is always dropped first, so a second start() does not listen twice, and
    // a changed map is left properly. The map listened to is remembered because the manager may
    // have another one by now.
    if (m_listened) {
        m_listened->removeEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS, this,
                                        &MapMeasure::onShapeInformations);
        m_listened->removeEventListener(MapEvent::ON_CLICKED_NO_PAN, this, &MapMeasure::onClickedNoPan);
        m_listened = nullptr;
    }
    MapContainer* map = on ? mapContainer() : nullptr;
    if (!map)
        return;
    m_listened = map;
    map->addEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS, this, &MapMeasure::onShapeInformations);
    map->addEventListener(MapEvent::ON_CLICKED_NO_PAN, this, &MapMeasure::onClickedNoPan);
}

// --- Shapes ---

void MapMeasure::startMeasureGeometry(int type)
{
    showText(QStringLiteral(""));
    MapContainer* map = mapContainer();
    auto* layer = map ? dynamic_cast<DrawVectorLayer*>(map->layerManager()->getLayerById(MEASURE_LAYER_NAME))
                      : nullptr;
    // Runs before the check on the layer, so the earlier shape is let go even when no new one can
    // begin.
    dropPreviousShape();
    if (!layer || !m_measuring)
        return;
    m_macroCommand = std::make_shared<AddFeatureMacroCommand>(m_mapManager->commandManager(), layer, type);
}

void MapMeasure::dropPreviousShape()
{
    // The member is emptied before any command runs, so from here on there is no current shape.
    std::shared_ptr<AddFeatureMacroCommand> previous = std::exchange(m_macroCommand, nullptr);
    // The shape of an earlier measurement went with its layer.
    if (!previous || !previous->layer() || !previous->feature())
        return;
    // The macro is closed before its shape is deleted by guid. With no map left, closing it is all
    // that happens.
    previous->endMacro();
    MapContainer* map = mapContainer();
    if (!map)
        return;
    DeleteFeatureCommand remove(map->selectionManager(), m_mapManager->commandManager(), previous->guid());
    remove.execute();
}

void MapMeasure::onMeasureTypeDistance()
{
    m_currentMeasureType = DISTANCE;
    startMeasureGeometry(m_currentMeasureType);
}

void MapMeasure::onMeasureTypeSurface()
{
    m_currentMeasureType = SURFACE;
    startMeasureGeometry(m_currentMeasureType);
}

// Takes a point in map coordinates. It is ignored when no shape has been opened, as during the
// start delay, or when the shape's layer is gone.
void MapMeasure::addMeasureSysPoint(const QPointF& point)
{
    if (!m_macroCommand || !m_macroCommand->layer() || !m_mapManager)
        return;
    std::shared_ptr<AddPointCommand> add =
        AddPointCommand::create(m_mapManager->commandManager(), m_macroCommand, Point::create(point));
    add->execute();
    m_macroCommand->refresh();
}

void MapMeasure::onClickedNoPan(MapEvent& event)
{
    MapContainer* map = mapContainer();
    if (!map || !event.clickCoord)
        return;
    // A click that cannot be converted to map coordinates adds no point.
    if (const std::optional<QPointF> point = map->convertViewToSys(event.clickCoord))
        addMeasureSysPoint(*point);
}

void MapMeasure::onShapeInformations(ShapeInformationsEvent& event)
{
    if (!event.shapeInformations())
        return;
    // Kept so that refreshDrawInformations() can write the text again without a new event. An
    // event without informations leaves the last ones in place.
    m_shapeInformations = event.shapeInformations();
    refreshDrawInformations();
}

// --- The label ---

void MapMeasure::refreshDrawInformations()
{
    if (!m_shapeInformations)
        return;
    // The unit is read at each refresh, so a changed setting shows the next time the text is
    // written.
    showText(measureText(*m_shapeInformations, CapabilitiesConfig::measureUnitStatic, m_numberFormatter));
}

void MapMeasure::showText(const QString& text)
{
    m_resultText = text;
    if (m_resultLabel)
        m_resultLabel->setText(text);
}

QVariantList MapMeasure::measureTypeEntries()
{
    return {QVariantMap{{QStringLiteral("id"), MEASURE_TYPE_DISTANCE}, {QStringLiteral("label"), DISTANCE_LABEL}},
            QVariantMap{{QStringLiteral("id"), MEASURE_TYPE_SURFACE}, {QStringLiteral("label"), SURFACE_LABEL}}};
}

QString MapMeasure::measureText(const ShapeInformations& informations, const QString& measureUnit,
                                const QLocale& numberFormatter)
{
    return lengthText(informations.perimeter()) + SEPARATOR
           + areaText(informations.surface(), measureUnit, numberFormatter);
}

QString MapMeasure::lengthText(double perimeter)
{
    // -1 marks a length that is not available; 0 is a real value and gives "0.000 m".
    if (perimeter == -1)
        return NO_VALUE;
    // Exactly 1000 stays in metres, as "1000.000 m". 1234.5678 becomes 1.2345678, is rounded to
    // 1.235 and gives "1.235 km".
    const bool km = perimeter > 1000;
    const double value = perimeter / (km ? 1000 : 1);
    // To the nearest thousandth, halves upward; written with a point whatever the locale.
    const double rounded = std::floor(value * 1000 + 0.5) / 1000;
    return QString::number(rounded, 'f', 3) + QLatin1Char(' ') + (km ? QStringLiteral("km") : QStringLiteral("m"));
}

QString MapMeasure::areaText(double surface, const QString& measureUnit, const QLocale& numberFormatter)
{
    if (surface == -1)
        return NO_VALUE;
    QString unit;
    double divisor = 1;
    int digits = 0;
    // With the default unit, 2500000 gives "2,500 km²" in the French format, while exactly 1000000
    // is still written in m².
    if (measureUnit == CapabilitiesConfig::DEFAULT_MEASURE_UNIT) {
        if (surface > 1000000) {
            unit = QStringLiteral("km²");
            divisor = 1000000;
            digits = 3;
        } else {
            unit = QStringLiteral("m²");
            digits = 2;
        }
    } else if (surface > 10000) {
        // Any other unit setting uses land measures: 25000 gives "2,5000 ha", 250 gives "2,50 a"
        // and 80 gives "80 ca". The limits are strict, so 10000 is written as "100,00 a".
        unit = QStringLiteral("ha");
        divisor = 10000;
        digits = 4;
    } else if (surface > 100) {
        unit = QStringLiteral("a");
        divisor = 100;
        digits = 2;
    } else {
        unit = QStringLiteral("ca");
    }
    return numberFormatter.toString(surface / divisor, 'f', digits) + QLatin1Char(' ') + unit;
}
