#pragma once

#include "mapcore/vector/FeatureHashMap.h"
#include "mapcore/vector/ISelectionManager.h"
#include "mapcore/view/MapViewPointer.h"
#include "mapcore/vector/PointReference.h"
#include "protocol/events/ManagerBase.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>

#include <optional>

class Feature;
class IMapView;
class MapContainer;
class QGraphicsItem;

// The selection of one map widget (guids of the selected features, in the order
// of selection) and the guid map of every feature added to its vector layers.
// Listeners hear "onSelectionChanged" on it.
class SelectionManager : public ManagerBase, public ISelectionManager {
    Q_OBJECT
public:
    explicit SelectionManager(IMapView* view);

    MapContainer* getMapContainer() const;
    FeatureHashMap& getFeatureHashMap() override { return m_features; }
    QObject* featureOwner() override { return this; }
    const FeatureHashMap& getFeatureHashMap() const { return m_features; }

    // Deselects every selected feature, one change event each; the features that were selected.
    QList<Feature*> selectNone() override;
    int getLength() const { return int(m_ids.size()); }
    // The list itself: build commands from it first, run them afterwards.
    const QStringList& getIDs() const { return m_ids; }
    // The selected features in selection order; guids without a feature are left out.
    QList<Feature*> getItems() const;
    void addSelectable(ISelectable* item) override;
    void removeSelectable(ISelectable* item) override;
    bool isSelected(const ISelectable* item) const;

    // Union of the selected features' envelopes (a handle counts as its parent),
    // in map units; none when nothing with an envelope is selected.
    std::optional<QRectF> getSelectionRectSys() const;
    // Its two corners in view pixels: the height is negative, as y grows downwards.
    std::optional<QRectF> getSelectionRectView() const;
    std::optional<QRectF> convertViewRectInSysRect(const std::optional<QRectF>& rect) const;
    // Asked of the selected-or-top draw layer; none without one.
    std::optional<QList<Feature*>> getFeaturesInSelectionBox(QGraphicsItem* shape, bool throughEditionFeatures = false);
    std::optional<QList<PointReference>> getIntersectingPoints(QGraphicsItem* shape);
    // Dispatches the summed measures of the selection on the map widget.
    void refreshShapeInformations();
    void onSelectionChanged() override;

    // A feature this manager adopted and that left its layer is freed on a
    // later turn of the event loop, its guid leaving the map and the selection,
    // unless by then it is back in a display, a command holds it, or its layer
    // lists it among its deleted features (the server is to be told of those).
    void releaseWhenUnreachable(Feature* feature) override;

private:
    struct Released {
        QPointer<Feature> feature;
        QString guid;
    };
    void freeUnreachable();

    // The selected features, handles replaced by their parents, each once.
    QList<Feature*> measuredItems() const;

    MapViewPointer m_view;
    FeatureHashMap m_features;
    QStringList m_ids;
    // The same guids, looked up at a cost that does not grow with the selection.
    QSet<QString> m_selected;
    QList<Released> m_released;
};
