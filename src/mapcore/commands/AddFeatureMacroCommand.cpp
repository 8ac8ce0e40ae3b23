/*
 * Runs the life of one shape on a draw layer. The constructor calls beginMacro() at once, which
 * creates the feature and geometry if none was given and puts the feature on the layer. Vertex
 * commands then reach the geometry through geometry(), and endMacro() registers the macro,
 * finishes the shape and sends the completion event. undo() only takes the feature off the layer,
 * so redo() can put the same objects back.
 */
#include "mapcore/commands/AddFeatureMacroCommand.h"

#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/vector/TextGeometry.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"

AddFeatureMacroCommand::AddFeatureMacroCommand(CommandManager* manager, DrawVectorLayer* layer, int type,
                                               Feature* feature)
    : MacroCommand(manager), m_layer(layer), m_type(type), m_feature(feature)
{
    beginMacro();
}

DrawVectorLayer* AddFeatureMacroCommand::layer() const
{
    return m_layer.data();
}

Feature* AddFeatureMacroCommand::feature() const
{
    return m_feature.data();
}

void AddFeatureMacroCommand::setFeature(Feature* feature)
{
    m_feature.reset(feature);
}

Geometry* AddFeatureMacroCommand::geometry() const
{
    return m_geometry.data();
}

void AddFeatureMacroCommand::beginMacro()
{
    if (!m_layer)
        return;
    // Skipped when a feature was given and also on redo, when the feature is still held. The
    // geometry and guid then stay the same, and the vertex commands find the shape they were made
    // for.
    if (!m_feature) {
        auto* feature = new Feature(m_layer.data());
        m_feature.reset(feature);
        m_guid = feature->guid();
        Geometry* geometry = nullptr;
        switch (m_type) {
        case GeometryType::POINT:
            geometry = new PointGeometry(feature);
            break;
        case GeometryType::LINESTRING:
            geometry = new LineStringGeometry(feature);
            break;
        case GeometryType::POLYGON:
            geometry = new PolygonGeometry(feature);
            break;
        case GeometryType::ELLIPSE:
            geometry = new EllipseGeometry(feature);
            break;
        case GeometryType::TEXT:
            geometry = new TextGeometry(feature);
            break;
        default:
            // The feature still joins the layer, but geometry() stays null, so the vertex commands
            // have nothing to change.
            DebugLogger::error(QStringLiteral("Type de géométrie non géré: ") + QString::number(m_type),
                               "AddFeatureMacroCommand", "beginMacro");
            break;
        }
        m_geometry = geometry;
        if (geometry) {
            // The drawing flag stays set until endMacro() clears it.
            geometry->setIsBeingDrawn(true);
            geometry->setIsAdded(true);
        }
    }
    m_layer->addFeature(m_feature.data());
}

void AddFeatureMacroCommand::undo()
{
    if (m_layer && m_feature)
        m_layer->removeFeature(m_feature.data());
}

void AddFeatureMacroCommand::redo()
{
    // Each vertex once: the vertex commands add them again.
    if (m_geometry)
        m_geometry->deletePointsFromEnd(int(m_geometry->pointsSys().size()));
    // Repeats the course of the first drawing: feature onto the layer, vertices in, shape
    // finished. Passing true keeps endMacro() from adding the macro to the manager a second time.
    beginMacro();
    execute();
    endMacro(true);
}

void AddFeatureMacroCommand::endMacro(bool redo)
{
    // The macro's own commands are taken out before the macro goes in, so that one undo covers the
    // whole shape. shared_from_this() requires the macro to be owned by a shared_ptr.
    removeMacroCommandsFromManager();
    if (!redo)
        if (CommandManager* manager = getCommandManager())
            manager->addCommand(shared_from_this());
    if (m_geometry) {
        m_geometry->resetEnveloppe();
        m_geometry->setIsBeingDrawn(false);
    }
    refresh();
    // The event is sent after a redo too, but not once the layer, its view or the feature is gone.
    IMapView* container = m_layer ? m_layer->mapView() : nullptr;
    if (container && m_feature) {
        FeatureEvent complete(FeatureEvent::ON_FEATURE_COMPLETE, m_feature.data());
        container->dispatchEvent(complete);
    }
}

void AddFeatureMacroCommand::cleanMacro()
{
    if (m_layer && m_feature)
        m_layer->removeFeature(m_feature.data());
}

void AddFeatureMacroCommand::refresh()
{
    if (m_feature)
        m_feature->redrawMe(true);
}

void AddFeatureMacroCommand::traceMacroStack() const
{
    TraceLogger::write(QStringLiteral("------- DEBUT STACK -------------"));
    for (const std::shared_ptr<ICommand>& c : m_commands)
        TraceLogger::write(QStringLiteral("MacroStack: ") + c->getLabel());
    TraceLogger::write(QStringLiteral("-------- FIN STACK --------"));
}
