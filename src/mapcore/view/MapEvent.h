/*
 * Carries many kinds of map notification in one class, told apart by a string type. The type
 * constants are what listeners compare with type(), and a given type fills only the public fields
 * its values stand for, while the rest keep their defaults. A listener therefore looks at the type
 * first and then checks that the field was really filled. The layer and provider pointers are
 * plain ones, so the event neither owns their targets nor keeps them alive.
 */
#pragma once

#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/IMapProvider.h"
#include "mapcore/geo/MapExtent.h"
#include "protocol/events/Event.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <limits>
#include <optional>

// What happens to the map widget. Bubbles through the display tree (so events
// of layers reach the widget's listeners) and can be cancelled. Built from a
// type and a list of values, read by type; a copy is rebuilt from the same
// type and values.
class MapEvent : public Event {
public:
    static inline const QString ERROR_INITIALIZING = QStringLiteral("errorInitializing");
    static inline const QString INITIALIZED = QStringLiteral("mapInitialized");
    static inline const QString LAYER_SELECTED = QStringLiteral("layerSelected");
    static inline const QString LAYER_ADDED = QStringLiteral("layerAdded");
    static inline const QString LAYER_DELETED = QStringLiteral("layerDeleted");
    static inline const QString CHANGED = QStringLiteral("mapChanged");
    static inline const QString START_ZOOMING = QStringLiteral("startZooming");
    static inline const QString STOP_ZOOMING = QStringLiteral("stopZooming");
    static inline const QString ZOOMED_BY = QStringLiteral("zoomedBy");
    static inline const QString ZOOMED = QStringLiteral("zoomed");
    static inline const QString START_PANNING = QStringLiteral("startPanning");
    static inline const QString STOP_PANNING = QStringLiteral("stopPanning");
    static inline const QString PANNED = QStringLiteral("panned");
    static inline const QString RESIZED = QStringLiteral("resized");
    static inline const QString COPYRIGHT_CHANGED = QStringLiteral("copyrightChanged");
    static inline const QString BEGIN_EXTENT_CHANGE = QStringLiteral("beginExtentChange");
    // Takes the same values in the same order as EXTENT_CHANGED and GET_VY_SERVER_IMAGE.
    static inline const QString ON_EXTENT_CHANGED = QStringLiteral("onExtentChanged");
    static inline const QString EXTENT_CHANGED = QStringLiteral("extentChanged");
    static inline const QString SCALE_CHANGED = QStringLiteral("scaleChanged");
    static inline const QString MAP_PROVIDER_CHANGED = QStringLiteral("mapProviderChanged");
    static inline const QString BEGIN_TILE_LOADING = QStringLiteral("beginTileLoading");
    static inline const QString ALL_TILES_LOADED = QStringLiteral("alLTilesLoaded");
    static inline const QString RENDERED = QStringLiteral("rendered");
    static inline const QString GET_VY_SERVER_IMAGE = QStringLiteral("getVYServerImage");
    static inline const QString GET_VY_SERVER_IMAGE_READY = QStringLiteral("getVYServerImageReady");
    static inline const QString ON_CLICKED_NO_PAN = QStringLiteral("onClickedNoPan");
    static inline const QString ON_CLICK_MAP_INFO = QStringLiteral("onClickMapInfo");
    static inline const QString ON_MOVE_MAP_INFO = QStringLiteral("onMoveMapInfo");
    static inline const QString ON_CLICK_MAP_COTATION = QStringLiteral("onClickMapCotation");

    // Values for index, not event types.
    static inline const QString TOP = QStringLiteral("TOP");
    static inline const QString BOTTOM = QStringLiteral("BOTTOM");

    // Layers go in as QVariant::fromValue<IMapLayer*>, tile sources as
    // IMapProvider*, extents as MapExtent, points as QPointF, sizes as a list
    // of numbers.
    explicit MapEvent(const QString& type, const QVariantList& values = {});

    // The list as it was passed in, including values that read() had no use for. The reference is
    // valid only while the event lives.
    const QVariantList& values() const { return m_values; }
    std::unique_ptr<Event> clone() const override;

    IMapLayer* mapLayer = nullptr;
    // Stays TOP unless a layer comes with a non-empty second value.
    QString index = TOP;
    QString mapId;
    QString layerType;
    // NaN marks a number that was not given. It is unequal even to itself, so test with std::isnan
    // and not with ==.
    double zoomLevel = std::numeric_limits<double>::quiet_NaN();
    double zoomDelta = std::numeric_limits<double>::quiet_NaN();
    std::optional<QPointF> zoomPoint;
    std::optional<QPointF> panDelta;
    std::optional<QList<double>> newSize;
    // Read only after a valid newSize, and as a point where newSize is a list.
    std::optional<QPointF> oldSize;
    QString newCopyright;
    std::optional<MapExtent> oldExtent;
    std::optional<MapExtent> newExtent;
    std::optional<MapExtent> previousExtent;
    bool useTransitions = true;
    std::optional<QPointF> centerPoint;
    bool fromMap = false;
    // Stays -1 until a SCALE_CHANGED event brings a number.
    double newScale = -1;
    IMapProvider* newMapProvider = nullptr;
    QString urlNewImage;
    std::optional<QPointF> clickCoord;
    double tolerance = std::numeric_limits<double>::quiet_NaN();

private:
    void read();

    // Kept after reading because clone() rebuilds the event from it.
    QVariantList m_values;
};
