#pragma once

#include "map/build/MapBuilderBase.h"

class OrvikMobileGP;

// The application's map builder: the server layer asks through a
// RequestHandler, its scale bar in the bottom-left corner; every tile service
// gets a local tile cache unless the theme disabled automatic storage; the
// features of a geometry-edit layer added online are kept in the layer's local
// edit store, so that the layer can be edited offline later.
class MapBuilder : public MapBuilderBase {
public:
    using MapBuilderBase::MapBuilderBase;

    // Set from the theme's capabilities (the shell owns the flag); never set back during a run.
    static bool autoStorageEnabled();

    // Where the edit store manager is found; not owned.
    void setApplication(OrvikMobileGP* application) { m_application = application; }

    QList<MapTypeOptions> addXMLGeometryLayer(const QString& id, const pugi::xml_node& geometryXml,
                                              bool modGeom = false,
                                              const std::optional<QList<int>>& geometryTypes
                                              = std::nullopt) override;

protected:
    std::unique_ptr<IRequestHandler> getRequestHandler(MapContainer* container) override;
    MapTypeOptions getMapTypeOptionsForOrvik() const override;
    MapTypeOptions getMapTypeOptionsForTC(const QString& title) const override;

private:
    OrvikMobileGP* m_application = nullptr;
};
