/*
 * Acts for one map view on its selection and layers: picks default styles, restyles selected
 * features, searches for a snap point, pastes copies and exports features as text. Features are
 * reached through the layer manager or the selection's map of guids, and dynamic_cast decides
 * which layers qualify. Text goes through one formatter shared by all instances, which has to be
 * registered before an export can succeed. An edit export first resets the formatter's report,
 * which getLatestModifGeomReport reads.
 */
#include "mapcore/vector/MapVectorServices.h"

#include "mapcore/commands/AddFeaturesMacroCommand.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/render/FillPattern.h"
#include "mapcore/exchange/IGeometryFormatter.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/LiveObjects.h"
#include "mapcore/vector/SelectionManager.h"
#include "mapcore/view/SnapMode.h"
#include "protocol/log/DebugLogger.h"

#include <QBrush>
#include <QGraphicsObject>
#include <QGraphicsRectItem>
#include <QPen>

#include <limits>

// Both pointers are borrowed. The ordinary style sits behind its own pointer and
// setDefaultGeometryStyle writes into it, so a pointer obtained from defaultGeometryStyle stays
// valid and sees the change.
MapVectorServices::MapVectorServices(IMapView* view, SelectionManager* selection)
    : m_view(view),
      m_selection(selection),
      m_snapMode(SnapMode::SNAP_POINT),
      m_defaultStyle(std::make_unique<GeometryStyle>(0x5984D1, 0.5, 0x5984D1, 0, 1)),
      m_selectedStyle(0xFF3333, 0.5, 0xFF0000, 0, 1),
      m_editionStyle(0xFFFFFF, 0.5, 0xFF0000, 0, 1),
      m_selectedEditionStyle(0xFFFFFF, 0.5, 0xFF0000, 4, 1),
      m_selectionLayerStyle(0xFFFFFF, 0.5, 0xFF0000, 0, 1, FillPattern::SQUARE)
{
}

const QObject* MapVectorServices::origin() const
{
    return m_view->viewNode();
}

namespace {
// A local static is built on first use, so a formatter can be registered during static
// initialisation whatever the order of the files.
std::shared_ptr<IGeometryFormatter>& formatterSlot()
{
    static std::shared_ptr<IGeometryFormatter> formatter;
    return formatter;
}

const QString kCountMessage = QStringLiteral("Nombre de features à traiter: ");
}

void MapVectorServices::setGeometryFormatter(std::shared_ptr<IGeometryFormatter> formatter)
{
    formatterSlot() = std::move(formatter);
}

// The pointer is borrowed from the slot: registering another formatter may destroy the one it
// points to.
IGeometryFormatter* MapVectorServices::geometryFormatter()
{
    return formatterSlot().get();
}

// The first match wins: selection layer, being drawn, edition, selected. A geometry being drawn
// thus gets the default style even when it is selected or belongs to an edition feature. The
// result is a copy, while setFinalGeometryStyle receives the address of the member itself.
GeometryStyle MapVectorServices::getGeometryStyle(Geometry* geometry)
{
    if (geometry->isPartOfSelectionLayer()) {
        geometry->setFinalGeometryStyle(&m_selectionLayerStyle);
        return m_selectionLayerStyle;
    }
    if (geometry->isBeingDrawn())
        return *m_defaultStyle;
    Feature* feature = geometry->parentFeature();
    if (feature && feature->isEdition())
        return geometry->isSelected() ? m_selectedEditionStyle : m_editionStyle;
    if (geometry->isSelected())
        return m_selectedStyle;
    return *m_defaultStyle;
}

void MapVectorServices::modifyFillColorOnSelection(quint32 color)
{
    for (Feature* f : m_selection->getItems()) {
        if (f->isPartOfSelectionLayer())
            continue;
        f->modifyFillColor(color);
        f->redrawMe();
    }
}

void MapVectorServices::modifyLineWidthOnSelection(int width)
{
    for (Feature* f : m_selection->getItems()) {
        if (f->isPartOfSelectionLayer())
            continue;
        f->modifyLineWidth(width);
        f->redrawMe();
    }
}

// Asks each snappable draw layer for its answer and keeps the smallest distance. A tie does not
// replace the earlier answer: with 5, 3 and 3, the second layer's is returned. A point that cannot
// be converted to the view gives none.
std::optional<PointReference> MapVectorServices::getBestSnapPoint(const QPointF& point)
{
    if (m_snapMode == SnapMode::SNAP_NONE)
        return std::nullopt;
    const std::optional<QPointF> view = m_view->convertSysToView(point);
    if (!view)
        return std::nullopt;
    // The square is centred on the converted point and its side follows the map width, so the snap
    // reach grows with the map.
    const double side = m_view->mapWidth() * DrawVectorLayer::SNAP_BUFFER;
    // The probe the layers test their geometries against, in pixels.
    auto* probe = new QGraphicsRectItem(view->x() - side / 2, view->y() - side / 2, side, side, m_view->viewNode());
    probe->setPen(Qt::NoPen);
    probe->setBrush(QColor(0xFF, 0, 0));
    std::optional<PointReference> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (IMapLayer* layer : m_view->layerManager()->getSnappableLayers()) {
        auto* draw = dynamic_cast<DrawVectorLayer*>(layer);
        if (!draw)
            continue;
        const DrawVectorLayer::SnapAnswer answer = draw->getSnapPoint(point, probe);
        // Nothing can beat a zero distance, so the search ends here. The probe is a child of the
        // view node and has to be deleted on this path too, or it would stay there.
        if (answer.distance == 0) {
            delete probe;
            return answer.reference;
        }
        if (answer.distance < bestDistance) {
            bestDistance = answer.distance;
            best = answer.reference;
        }
    }
    delete probe;
    return best;
}

QList<Feature*> MapVectorServices::getSelectedFeatures() const
{
    QList<Feature*> features;
    for (const QString& guid : m_selection->getIDs()) {
        // A guid that no longer resolves is logged and skipped, so the result can be shorter than
        // the list of selected ids.
        if (Feature* f = m_selection->getFeatureHashMap().getFeatureByGuid(guid))
            features.append(f);
        else
            DebugLogger::warn(QStringLiteral("Impossible de récupérer la feature sélectionnée: ") + guid, origin(),
                              "getSelectedFeatures");
    }
    return features;
}

QList<Feature*> MapVectorServices::copiedFeatures() const
{
    return LiveObjects::of(m_copiedFeatures);
}

// The stored pointers are QPointers, which do not keep a feature alive and turn null when it is
// destroyed.
void MapVectorServices::setCopiedFeatures(const QList<Feature*>& features)
{
    m_copiedFeatures = LiveObjects::watch(features);
}

void MapVectorServices::pasteSelection(CommandManager* commandManager)
{
    if (m_copiedFeatures.isEmpty())
        return;
    const QList<Feature*> copied = copiedFeatures();
    // Fewer live features than entries means that some were destroyed since the copy. Dropping the
    // null entries keeps the next paste from warning again; if 1 of 3 is gone, the other 2 are
    // still pasted.
    if (copied.size() < m_copiedFeatures.size()) {
        DebugLogger::warn(COPY_GONE, origin(), "pasteSelection");
        m_copiedFeatures.removeAll(QPointer<Feature>());
        if (copied.isEmpty())
            return;
    }
    // A null layer also casts to null, so one test covers both no layer and a layer of another
    // type.
    auto* layer = dynamic_cast<DrawVectorLayer*>(m_view->selectedOrTopDrawLayer());
    if (!layer) {
        DebugLogger::warn(QStringLiteral("Aucun layer de dessin pour coller la sélection"), origin(),
                          "pasteSelection");
        return;
    }
    auto macro = std::make_shared<AddFeaturesMacroCommand>(commandManager, layer);
    QList<Feature*> clones;
    for (Feature* f : copied) {
        Feature* clone = f->clone();
        if (!clone)
            continue;
        // Marked as added, the pasted geometries are not listed by getEditedFeatures, which takes
        // only edits of geometries that were not added.
        for (Geometry* g : clone->geometries())
            g->setIsAdded(true);
        clones.append(clone);
    }
    // The command is given its features before endMacro ends it; the selection is then replaced by
    // the clones.
    macro->setFeatures(clones);
    macro->endMacro();
    m_selection->selectNone();
    for (Feature* clone : clones)
        m_selection->addSelectable(clone);
}

// The last text is empty when nothing was deleted. None means that the id does not lead to a draw
// layer or that no formatter is registered.
std::optional<QStringList> MapVectorServices::getModGeomFeaturesWithOrvikFormat(const QString& layerId)
{
    auto* layer = dynamic_cast<DrawVectorLayer*>(m_view->layerManager()->getLayerById(layerId));
    if (!layer) {
        DebugLogger::error(
            QStringLiteral("Validation de la modification géométrique, impossible de récupérer une référence vers le layer: ") +
                layerId,
            origin(), "getModGeomFeaturesWithOrvikFormat");
        return std::nullopt;
    }
    const QList<Feature*> features = layer->getNonEditionFeatures(false);
    DebugLogger::info(kCountMessage + QString::number(features.size()), origin(), "getModGeomFeaturesWithOrvikFormat");
    IGeometryFormatter* formatter = geometryFormatter();
    if (!formatter) {
        DebugLogger::error(QStringLiteral("Aucun formateur de géométries"), origin(),
                           "getModGeomFeaturesWithOrvikFormat");
        return std::nullopt;
    }
    // One reset precedes all the formatting calls, so the passes that follow belong to the same
    // report.
    formatter->resetLatestReport();
    const QString added = formatter->formatFeatures(features, IGeometryFormatter::MODE_ADDED);
    const QString edited = formatter->formatFeatures(features, IGeometryFormatter::MODE_EDITED);
    QString deleted = QStringLiteral("");
    const QStringList references = layer->deleteFeaturesReferences();
    if (references.isEmpty()) {
        DebugLogger::info(QStringLiteral("Aucune géométrie DELETE à formatter"), origin(),
                          "getModGeomFeaturesWithOrvikFormat");
    } else {
        QList<Feature*> gone;
        // A deleted reference is exported only if its guid still resolves, it is not an edition
        // feature and its id is not -1; the others are left out without a log line.
        for (const QString& guid : references) {
            Feature* f = m_selection->getFeatureHashMap().getFeatureByGuid(guid);
            if (f && !f->isEdition() && f->id() != -1)
                gone.append(f);
        }
        deleted = formatter->formatDeletedFeatures(gone);
    }
    return QStringList{added, edited, deleted};
}

std::optional<QList<Geometry*>> MapVectorServices::getEditedFeatures(const QString& layerId)
{
    auto* layer = dynamic_cast<DrawVectorLayer*>(m_view->layerManager()->getLayerById(layerId));
    if (!layer) {
        DebugLogger::error(
            QStringLiteral("Validation de la modification géométrique, impossible de récupérer une référence vers le layer: ") +
                layerId,
            origin(), "getEditedFeatures");
        return std::nullopt;
    }
    const QList<Feature*> features = layer->getNonEditionFeatures(false);
    DebugLogger::info(kCountMessage + QString::number(features.size()), origin(), "getEditedFeatures");
    QList<Geometry*> edited;
    for (Feature* f : features)
        for (Geometry* g : f->geometries())
            if (g->isEdited() && !g->isAdded())
                edited.append(g);
    return edited;
}

QString MapVectorServices::getAllFeaturesWithOrvikFormat()
{
    QList<Feature*> features;
    for (IMapLayer* layer : m_view->layerManager()->getLayers()) {
        auto* vector = dynamic_cast<BasicVectorLayer*>(layer);
        // Only visible layers count, and snap, geometry edit and selection layers are left out. A
        // missing formatter gives an empty text below, not none as in the export by id.
        if (!vector || !vector->isVisible() || vector->isSnapLayer() || vector->isModGeomLayer() ||
            vector->isSelection())
            continue;
        features += vector->getNonEditionFeatures(true);
    }
    DebugLogger::info(kCountMessage + QString::number(features.size()), origin(), "getAllFeaturesWithOrvikFormat");
    IGeometryFormatter* formatter = geometryFormatter();
    if (!formatter) {
        DebugLogger::error(QStringLiteral("Aucun formateur de géométries"), origin(),
                           "getAllFeaturesWithOrvikFormat");
        return QString();
    }
    return formatter->formatFeatures(features, IGeometryFormatter::MODE_FULL);
}

std::optional<QString> MapVectorServices::getFeaturesWithOrvikFormatByMapId(const QString& id)
{
    IMapLayer* layer = m_view->layerManager()->getLayerById(id);
    if (!layer) {
        DebugLogger::error(QStringLiteral("Impossible de récupérer le layer ayant comme id: ") + id, origin(),
                           "getFeaturesWithOrvikFormatByMapId");
        return std::nullopt;
    }
    // Unlike in the export of all layers, visibility and the layer's role are not tested here: any
    // vector layer found by its id is accepted.
    auto* vector = dynamic_cast<VectorLayer*>(layer);
    if (!vector) {
        DebugLogger::error(QStringLiteral("La couche ") + id + QStringLiteral(" n'est pas une couche Vector. Abandon de l'export"),
                           origin(), "getFeaturesWithOrvikFormatByMapId");
        return std::nullopt;
    }
    const QList<Feature*> features = vector->getNonEditionFeatures(true);
    DebugLogger::info(kCountMessage + QString::number(features.size()), origin(), "getFeaturesWithOrvikFormatByMapId");
    IGeometryFormatter* formatter = geometryFormatter();
    if (!formatter) {
        DebugLogger::error(QStringLiteral("Aucun formateur de géométries"), origin(),
                           "getFeaturesWithOrvikFormatByMapId");
        return std::nullopt;
    }
    return formatter->formatFeatures(features, IGeometryFormatter::MODE_FULL);
}

QString MapVectorServices::getLatestModifGeomReport()
{
    IGeometryFormatter* formatter = geometryFormatter();
    // A missing formatter and a missing summary end in the same warning and fallback text, so the
    // caller has something to show either way.
    const std::optional<QString> summary = formatter ? formatter->latestReportSummary() : std::nullopt;
    if (!summary) {
        DebugLogger::warn(QStringLiteral("Impossible de récupérer le rapport de modification géométrique"),
                          origin(), "getLatestModifGeomReport");
        return QStringLiteral("Création du rapport échouée");
    }
    return *summary;
}

