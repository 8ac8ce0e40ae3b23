/*
 * Follows shapes added to the editable layer until their attributes have been written. The shapes
 * present at construction are remembered, geocode() records those it has filled in, and
 * newShapes() lists what the layer holds outside both sets. Requests about one shape go through
 * shapeOf(), which checks it against the layer, while values are written to the ground; both must
 * therefore rest on the same SampleGround. The object has to be built before the editions it is
 * meant to report.
 */
#include "FakeGeocoding.h"

#include "FakeCommandAnswers.h"
#include "FakeEditableLayer.h"
#include "FakeInfoSheets.h"
#include "SampleGround.h"

namespace {

const QByteArray XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

FakeResponse xml(const QByteArray& body)
{
    return FakeResponse{200, XML_HEAD + body};
}

FakeResponse status(const QString& value)
{
    return xml("<GEOCODE><INFO><STATUS><VALUE>" + value.toHtmlEscaped().toUtf8()
               + "</VALUE></STATUS></INFO></GEOCODE>");
}

// The shape the request names, or -1 when it names none of the layer.
int shapeOf(const FakeRequest& request, const FakeEditableLayer& layer)
{
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
    bool ok = false;
    // A missing or non-numeric IDGEO leaves `ok` false. Minus one is free to mean "none", since
    // the ids the layer accepts are positive.
    const int id = items.value(QStringLiteral("IDGEO")).toInt(&ok);
    if (!ok || items.value(QStringLiteral("MODIFNAME")) != FakeEditableLayer::LAYER_NAME
        || !layer.shapes().contains(id))
        return -1;
    return id;
}

}

FakeGeocoding::FakeGeocoding(SampleGround& ground, std::shared_ptr<FakeEditableLayer> layer)
    : m_ground(ground)
    , m_layer(std::move(layer))
{
    // A snapshot, not a live view: a shape added before this point counts as initial and
    // newShapes() does not list it.
    const QList<int> ids = m_layer->shapes().keys();
    m_initialShapes = QSet<int>(ids.cbegin(), ids.cend());
}

void FakeGeocoding::install(FakeServer& server,
                            const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
                            std::shared_ptr<FakeEditableLayer> layer)
{
    // Each handler captures this shared pointer by value, which keeps the geocoding alive after
    // install() returns and gives the three requests the same record of geocoded shapes.
    auto geocoding = std::make_shared<FakeGeocoding>(server.ground(), std::move(layer));
    server.setHandler("GetGeocodeInfo",
                      session([geocoding](const FakeRequest& request) { return geocoding->geocodeInfo(request); }));
    server.setHandler("Geocode", session([geocoding](const FakeRequest& request) { return geocoding->geocode(request); }));
    server.setHandler("GetGeometryModification",
                      session([geocoding](const FakeRequest&) { return geocoding->newShapes(); }));
}

FakeResponse FakeGeocoding::geocodeInfo(const FakeRequest& request) const
{
    const int id = shapeOf(request, *m_layer);
    if (id < 0)
        return xml("<ERROR code=\"3\">Objet inconnu</ERROR>");
    QByteArray answer = FakeCommandAnswers::sampleAnswer(QStringLiteral("GetGeocodeInfo.xml"));
    return FakeResponse{200, answer.replace("@IDGEO@", QByteArray::number(id))};
}

bool FakeGeocoding::writeAttributes(SampleGround& ground, const QString& id,
                                    const QList<QPair<QString, QString>>& values)
{
    std::optional<GroundObject> object = ground.object(FakeEditableLayer::LAYER_NAME, id);
    if (!object)
        return false;
    // Checking every pair before the first insert is what keeps a refusal from leaving half of the
    // values written.
    for (const auto& pair : values)
        if (!FakeInfoSheets::carriedByXml(pair.first) || !FakeInfoSheets::carriedByXml(pair.second))
            return false;
    for (const auto& [key, value] : values) {
        // Keeps what follows the last dot: "parcelles.NOM" and "NOM" both give NOM, while
        // "parcelles." gives an empty name and is skipped. If two keys end in the same field, the
        // later one wins.
        const QString field = key.section(QLatin1Char('.'), -1);
        if (field.isEmpty())
            continue;
        object->attributes.insert(field, value);
        if (field == LABEL_FIELD)
            object->name = value;
    }
    // `object` is a copy, so the changes reach the ground only through this call.
    return ground.replace(*object);
}

FakeResponse FakeGeocoding::geocode(const FakeRequest& request)
{
    const int id = shapeOf(request, *m_layer);
    if (id < 0)
        return status(QStringLiteral("Objet inconnu"));
    QList<QPair<QString, QString>> values;
    for (const auto& pair : request.pairs) {
        // The written values are the pairs named table.field.
        if (pair.first.contains(QLatin1Char('.')))
            values.append({pair.first, pair.second});
    }
    if (!writeAttributes(m_ground, QString::number(id), values))
        return status(QStringLiteral("Valeur illisible"));
    // Reached only after a successful write; a shape whose values were refused stays in the
    // newShapes() list and can be sent again.
    m_geocoded.insert(id);
    return status(QStringLiteral("Success"));
}

FakeResponse FakeGeocoding::newShapes() const
{
    QByteArray added;
    const QList<int> ids = m_layer->shapes().keys();
    for (const int id : ids) {
        if (m_initialShapes.contains(id) || m_geocoded.contains(id))
            continue;
        const QByteArray layer = FakeEditableLayer::LAYER_NAME.toUtf8();
        added += "<SHAPE><ID>" + QByteArray::number(id) + "</ID><LAYER>" + layer + "</LAYER><EDITION_NAME>"
                 + layer + "</EDITION_NAME></SHAPE>";
    }
    return xml("<GEOMETRYMODIFICATION><ADDED>" + added + "</ADDED><UPDATED/><DELETED/></GEOMETRYMODIFICATION>");
}
