#pragma once

#include "protocol/net/RequestFormatter.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class EventDispatcher;
class ModifGeomEvent;
class XmlAnswer;

// The geometry-edit manager as the shell and the plugins see it; the map
// library implements it. Its events are dispatched on eventSource().
class IModifGeomManager {
public:
    using SpecificCommands = QList<RequestFormatter::Record>;
    using ValidationCallback = std::function<void(const QString& layerName)>;

    virtual ~IModifGeomManager() = default;

    virtual void validateModGeom(const QString& layerName) = 0;
    // Geometry codes count 0 = point, 1 = polygon, 2 = line.
    virtual void loadModifGeom(const QString& layerName,
                               const std::optional<QList<int>>& geometryTypes = std::nullopt,
                               const std::optional<SpecificCommands>& specificCommands = std::nullopt) = 0;
    // The "EditLayer" answer; parameters [layer name, geometry codes].
    virtual void loadModifGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams) = 0;
    // The "EditionTool" answer, or the end of an offline validation.
    virtual void validateModGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams) = 0;
    virtual void onModifGeomCancellationHandler(ModifGeomEvent& event) = 0;
    virtual void unloadCurrentModGeom() = 0;
    virtual void unloadModGeom(const QString& layerName) = 0;

    // The layer being loaded or edited; null when none.
    virtual QString currentEditedLayer() const = 0;
    virtual void setCurrentEditedLayer(const QString& layerName) = 0;
    virtual void setOnValidationCallback(ValidationCallback callback) = 0;

    // An edit layer is on the map.
    virtual bool isEditing() const = 0;
    virtual EventDispatcher* eventSource() = 0;
};
