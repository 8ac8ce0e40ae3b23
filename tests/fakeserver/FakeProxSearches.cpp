/*
 * Answers proximity searches over schools from the server's current ground, and leaves other
 * "Recherche" commands to the handler installed before. A request counts as a proximity search by
 * the items its action carries; answer() then takes the sorted schools and drops those ignored,
 * out of the extent or past the limit. The offline package uses the same school list, taken from
 * the initial ground.
 */
#include "FakeProxSearches.h"

#include "FakeCommandAnswers.h"
#include "FakeInfoSheets.h"
#include "FakeTextSearches.h"

#include <algorithm>

namespace {

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// West@south@width@height; false when it does not read.
bool readExtent(const QString& text, double* west, double* south, double* east, double* north)
{
    // "650000@6854950@10000@16100" reads as west 650000, south 6854950, east 660000 and north
    // 6871050.
    const QStringList parts = text.split(QLatin1Char('@'));
    if (parts.size() != 4)
        return false;
    bool ok[4];
    const double w = parts[0].toDouble(&ok[0]);
    const double s = parts[1].toDouble(&ok[1]);
    const double width = parts[2].toDouble(&ok[2]);
    const double height = parts[3].toDouble(&ok[3]);
    // The outputs are written only once all four numbers have parsed, so a failed read leaves the
    // caller's values as they were.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        return false;
    *west = w;
    *south = s;
    *east = w + width;
    *north = s + height;
    return true;
}

} // namespace

QList<FakeProxSearches::School> FakeProxSearches::schools(const QString& searchName)
{
    return schools(SampleGround::initial(), searchName);
}

QList<FakeProxSearches::School> FakeProxSearches::schools(const SampleGround& ground, const QString& searchName)
{
    if (searchName != SCHOOLS && searchName != PRIMARY_SCHOOLS)
        return {};
    QList<School> found;
    for (const GroundObject& object : ground.objects(FakeInfoSheets::SCHOOLS)) {
        // An object without geometry has no place to measure from and is left out.
        if (object.parts.isEmpty() || object.parts.first().isEmpty())
            continue;
        const bool primary = object.attributes.value(QStringLiteral("TYPE")) == QLatin1String("P");
        if (searchName == PRIMARY_SCHOOLS && !primary)
            continue;
        const QPointF place = FakeTextSearches::placeOf(object);
        // The NOM attribute wins over the object's own name, which serves only when the attribute
        // is absent.
        found.append({object.id, object.attributes.value(QStringLiteral("NOM"), object.name),
                      primary ? QStringLiteral("Primaire") : QStringLiteral("Maternelle"), place.x(), place.y()});
    }
    // Numeric ids sort by value, so 9 comes before 10, which a text sort would reverse. An id that
    // is not a number counts as 0, and equal values fall back to text order. The fixed order also
    // decides which schools a result limit keeps.
    std::stable_sort(found.begin(), found.end(), [](const School& a, const School& b) {
        const qint64 left = a.id.toLongLong();
        const qint64 right = b.id.toLongLong();
        return left != right ? left < right : a.id < b.id;
    });
    return found;
}

QByteArray FakeProxSearches::answer(const SampleGround& ground, const QString& searchName, const QString& extent,
                                    const QStringList& ignored, int maxResults)
{
    double west = 0, south = 0, east = 0, north = 0;
    // An extent that is absent or malformed does not fail the search; it just removes the spatial
    // filter.
    const bool bounded = readExtent(extent, &west, &south, &east, &north);
    QList<QByteArray> items;
    for (const School& school : schools(ground, searchName)) {
        // Only accepted schools count towards the limit, as ignored or distant ones never enter
        // the list. A limit of 0 gives an empty answer, a negative one means no limit.
        if (maxResults >= 0 && items.size() >= maxResults)
            break;
        if (ignored.contains(school.id))
            continue;
        // Schools exactly on the border are kept.
        if (bounded && (school.x < west || school.x > east || school.y < south || school.y > north))
            continue;
        // The type is the second value, as the distinct-value filter reads it.
        items << "<ITEM><CHAMPGEO>" + escaped(school.id) + "</CHAMPGEO><CHAMP1>Nom</CHAMP1><CHAMP2>Type</CHAMP2>"
               "<VAL1 display=\"" + escaped(school.name) + "\">" + escaped(school.name) + "</VAL1>"
               "<VAL2 display=\"" + escaped(school.type) + "\">" + escaped(school.type) + "</VAL2><CENTER><CENTERX>"
               + QByteArray::number(school.x, 'f', 1) + "</CENTERX><CENTERY>" + QByteArray::number(school.y, 'f', 1)
               + "</CENTERY></CENTER></ITEM>";
    }
    return FakeTextSearches::searchAnswer(searchName, FakeInfoSheets::SCHOOLS, items);
}

bool FakeProxSearches::isProximityRequest(const FakeRequest& request)
{
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
    // Presence of the key is enough, even with an empty value.
    return items.contains(QStringLiteral("FILTER_EXTENT")) || items.contains(QStringLiteral("IGNORE_FEATURES"));
}

QList<FakeRequest> FakeProxSearches::proximityRequests(const FakeServer& server)
{
    QList<FakeRequest> found;
    for (const FakeRequest& request : server.commands(QStringLiteral("Recherche"))) {
        if (isProximityRequest(request))
            found << request;
    }
    return found;
}

void FakeProxSearches::install(FakeServer& server, const SessionWrap& session)
{
    const FakeServer::Handler previous = server.handler(QStringLiteral("Recherche"));
    // The pointer lets the handler read the ground at each request, so changes made after
    // installation show up in the results.
    FakeServer* const owner = &server;
    const FakeServer::Handler prox = session([owner](const FakeRequest& request) {
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
        bool limited = false;
        // A missing or unreadable limit leaves the flag false, and -1 is passed on below.
        const int max = request.value(QStringLiteral("MAX_RESULTS")).toInt(&limited);
        // Empty pieces are skipped, so "3@@7" ignores 3 and 7.
        const QStringList ignored =
            items.value(QStringLiteral("IGNORE_FEATURES")).split(QLatin1Char('@'), Qt::SkipEmptyParts);
        return FakeResponse{200,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                + answer(owner->ground(), items.value(QStringLiteral("NAME")),
                                         items.value(QStringLiteral("FILTER_EXTENT")), ignored, limited ? max : -1)};
    });
    // Only the proximity branch was wrapped by the session function; the earlier handler is called
    // as it was installed, without a second wrapping.
    server.setHandler(QStringLiteral("Recherche"), [previous, prox](const FakeRequest& request) {
        if (isProximityRequest(request))
            return prox(request);
        if (previous)
            return previous(request);
        return FakeResponse{200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESULTAT/>"};
    });
}
