/*
 * Wraps one of three kinds of model behind a marker, or none, and derives ids, names and positions
 * from it. The held alternative decides the answers: kind() reads it, and the typed getters return
 * null when another one is held. objectId(), searchName() and position() take the kind to read as,
 * so asking for a kind the model does not hold gives an empty answer. markerId() and
 * clusterUniqueId() build their keys from the ids and names.
 */
#include "map/MarkerModel.h"

#include "app/ProxSearch.h"
#include "mapcore/Point.h"

#include <algorithm>

MarkerModel::MarkerModel(SearchResultModelPtr result)
{
    // A null pointer is not stored, so the model stays at kind None instead of claiming a result
    // it lacks.
    if (result)
        m_value = std::move(result);
}

MarkerModel::MarkerModel(ProxSearchSRMPtr proxResult)
{
    if (proxResult)
        m_value = std::move(proxResult);
}

MarkerModel::MarkerModel(EdtionFeatureModelPtr vertex)
{
    if (vertex)
        m_value = std::move(vertex);
}

MarkerModel::Kind MarkerModel::kind() const
{
    // The numbers are positions in the variant's list of types; reordering that list without
    // changing them would misname the kinds.
    switch (m_value.index()) {
    case 1:
        return Kind::SearchResult;
    case 2:
        return Kind::ProxSearchResult;
    case 3:
        return Kind::EditionVertex;
    default:
        return Kind::None;
    }
}

SearchResultModelPtr MarkerModel::searchResult() const
{
    const auto* value = std::get_if<SearchResultModelPtr>(&m_value);
    return value ? *value : nullptr;
}

ProxSearchSRMPtr MarkerModel::proxSearchSRM() const
{
    const auto* value = std::get_if<ProxSearchSRMPtr>(&m_value);
    return value ? *value : nullptr;
}

EdtionFeatureModelPtr MarkerModel::editionFeature() const
{
    const auto* value = std::get_if<EdtionFeatureModelPtr>(&m_value);
    return value ? *value : nullptr;
}

SearchResultModelPtr MarkerModel::shownResult() const
{
    // A proximity result answers with its inner result, even a null one; searchResult() is then
    // not tried.
    if (auto prox = proxSearchSRM())
        return prox->srm();
    return searchResult();
}

QString MarkerModel::objectId(Kind kind) const
{
    switch (kind) {
    case Kind::SearchResult:
        if (auto result = searchResult())
            return result->champGeo();
        break;
    case Kind::ProxSearchResult:
        if (auto prox = proxSearchSRM(); prox && prox->srm())
            return prox->srm()->champGeo();
        break;
    case Kind::EditionVertex:
        if (auto vertex = editionFeature())
            return vertex->uniqueId();
        break;
    case Kind::None:
        break;
    }
    // Empty but not null, unlike the fallback of searchName(), which is a null string.
    return QString("");
}

QString MarkerModel::searchName(Kind kind) const
{
    switch (kind) {
    case Kind::SearchResult:
        if (auto result = searchResult())
            return result->nameRech();
        break;
    case Kind::ProxSearchResult:
        if (auto prox = proxSearchSRM(); prox && prox->proxSearch())
            return prox->proxSearch()->label();
        break;
    case Kind::EditionVertex:
        if (auto vertex = editionFeature())
            return vertex->layerId();
        break;
    case Kind::None:
        break;
    }
    return QString();
}

std::optional<QPointF> MarkerModel::position(Kind kind) const
{
    switch (kind) {
    case Kind::SearchResult:
        if (auto result = searchResult())
            return QPointF(result->centerX(), result->centerY());
        break;
    case Kind::ProxSearchResult:
        if (auto prox = proxSearchSRM(); prox && prox->srm())
            return QPointF(prox->srm()->centerX(), prox->srm()->centerY());
        break;
    case Kind::EditionVertex:
        if (auto vertex = editionFeature(); vertex && vertex->p())
            return QPointF(vertex->p()->x, vertex->p()->y);
        break;
    case Kind::None:
        break;
    }
    return std::nullopt;
}

QString MarkerModel::markerId() const
{
    switch (kind()) {
    case Kind::SearchResult:
    case Kind::ProxSearchResult:
        // Name "shops" and id "12_3" give "shops||12_3".
        return searchName() + QStringLiteral("||") + objectId();
    case Kind::EditionVertex:
        return objectId();
    case Kind::None:
        break;
    }
    return QString();
}

QString MarkerModel::clusterUniqueId(const QList<MarkerModel>& members)
{
    if (members.isEmpty())
        return QString();
    // The first member sets the kind for the whole cluster; a member of another kind adds an empty
    // id.
    const Kind kind = members.first().kind();
    QString name;
    QStringList ids;
    ids.reserve(members.size());
    for (const MarkerModel& member : members) {
        ids.append(member.objectId(kind));
        if (name.isEmpty())
            name = member.searchName(kind);
    }
    // Sorting keeps the id part of the key the same when the members come in another order: "L_10"
    // and "L_2" under the name "shops" give "shops@L_2@L_10".
    std::stable_sort(ids.begin(), ids.end(), objectIdLess);
    return (name.isNull() ? QString("") : name) + QStringLiteral("@") + ids.join(QStringLiteral("@"));
}

bool MarkerModel::objectIdLess(const QString& a, const QString& b)
{
    // Ids are compared part by part, so "12_3" comes before "12_10" (3 < 10), where plain text
    // order would reverse them.
    const QStringList partsA = a.split(QLatin1Char('_'));
    const QStringList partsB = b.split(QLatin1Char('_'));
    const qsizetype n = std::min(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < n; ++i) {
        bool okA = false;
        bool okB = false;
        const double va = partsA[i].toDouble(&okA);
        const double vb = partsB[i].toDouble(&okB);
        if (okA && okB) {
            if (va != vb)
                return va < vb;
        } else if (partsA[i] != partsB[i]) {
            // Numbers before texts, texts in text order.
            if (okA != okB)
                return okA;
            return partsA[i] < partsB[i];
        }
    }
    // All shared parts are equal, so the shorter id comes first: "12" before "12_1".
    return partsA.size() < partsB.size();
}

bool MarkerModel::operator==(const MarkerModel& other) const
{
    // Two models are equal when they hold the same kind and the same pointer; the objects'
    // contents are not compared.
    return m_value == other.m_value;
}
