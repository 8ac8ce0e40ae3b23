#pragma once

#include "FakeServer.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class FakeEditableLayer;
class SampleGround;

// The geocoding of the shapes added to the sample's editable layer:
// "GetGeocodeInfo" gives the layer's field definitions for a shape of the
// layer, "Geocode" writes the values onto the shape's object of the ground
// (its "NOM" is its label on the map), and "GetGeometryModification" lists
// the added shapes not geocoded yet.
class FakeGeocoding {
public:
    FakeGeocoding(SampleGround& ground, std::shared_ptr<FakeEditableLayer> layer);

    static void install(FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
                        std::shared_ptr<FakeEditableLayer> layer);

    // Writes "table.field" (or plain "field") values onto an object of the
    // editable layer, by field name; "NOM" also names it. False, changing
    // nothing, when the object is unknown or a text cannot go into an answer.
    static bool writeAttributes(SampleGround& ground, const QString& id,
                                const QList<QPair<QString, QString>>& values);

    FakeResponse geocodeInfo(const FakeRequest& request) const;
    FakeResponse geocode(const FakeRequest& request);
    FakeResponse newShapes() const;

    static inline const QString LABEL_FIELD = QStringLiteral("NOM");

private:
    SampleGround& m_ground;
    std::shared_ptr<FakeEditableLayer> m_layer;
    QSet<int> m_initialShapes;
    QSet<int> m_geocoded;
};
