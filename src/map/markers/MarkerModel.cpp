/*
 * Holds one of three kinds of map object in a variant and derives from it the texts and the
 * position that identify a marker. The constructors decide which alternative is held, kind() names
 * it, and the readers take a kind as argument, so that one member of a group can be read the way
 * another one is. A reading that does not fit the held model gives an empty result instead of
 * failing. markerId() joins search name and object id; clusterUniqueId() does so for a whole
 * group, after sorting the object ids through ObjectIdKey.
 */
#include "map/markers/MarkerModel.h"

#include "app/menu/ProxSearch.h"
#include "mapcore/vector/Point.h"

#include <algorithm>
#include <vector>

MarkerModel::MarkerModel(SearchResultModelPtr result)
{
    // A null pointer is not stored: the variant stays at std::monostate, so isNull() is true and a
    // held model is not null.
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
    // The cases follow the order of the alternatives in m_value, with std::monostate at 0: a
    // change to that order has to be made here too.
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
    // A proximity result answers alone, even when its srm is null: searchResult() is not tried
    // after it.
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
    // No value rather than (0, 0), which would read as a real map position.
    return std::nullopt;
}

QString MarkerModel::markerId() const
{
    switch (kind()) {
    case Kind::SearchResult:
    case Kind::ProxSearchResult:
        return searchName() + QStringLiteral("||") + objectId();
    case Kind::EditionVertex:
        return objectId();
    case Kind::None:
        break;
    }
    return QString();
}

namespace {

// An object id cut at "_" and each part read as a number once, so that a sort
// does not read them again at every comparison.
struct ObjectIdKey {
    struct Part {
        QString text;
        double value = 0;
        bool isNumber = false;
    };
    QString id;
    QList<Part> parts;

    explicit ObjectIdKey(const QString& objectId)
        : id(objectId)
    {
        // An empty id still gives one part, an empty text, so it sorts after ids that begin with a
        // number.
        const QStringList texts = id.split(QLatin1Char('_'));
        parts.reserve(texts.size());
        for (const QString& text : texts) {
            Part part{text, 0, false};
            part.value = text.toDouble(&part.isNumber);
            parts.append(std::move(part));
        }
    }

    bool operator<(const ObjectIdKey& other) const
    {
        // The first differing part decides: 9_7 comes before 10_2 because 9 < 10, where text order
        // would put it after. When all shared parts are equal the shorter id comes first, as 12
        // before 12_1.
        const qsizetype n = std::min(parts.size(), other.parts.size());
        for (qsizetype i = 0; i < n; ++i) {
            const Part& a = parts[i];
            const Part& b = other.parts[i];
            if (a.isNumber && b.isNumber) {
                if (a.value != b.value)
                    return a.value < b.value;
            } else if (a.text != b.text) {
                // Numbers before texts, texts in text order.
                if (a.isNumber != b.isNumber)
                    return a.isNumber;
                return a.text < b.text;
            }
        }
        return parts.size() < other.parts.size();
    }
};

} // namespace

QString MarkerModel::clusterUniqueId(const QList<MarkerModel>& members)
{
    if (members.isEmpty())
        return QString();
    const Kind kind = members.first().kind();
    QString name;
    std::vector<ObjectIdKey> keys;
    keys.reserve(members.size());
    for (const MarkerModel& member : members) {
        keys.emplace_back(member.objectId(kind));
        if (name.isEmpty())
            name = member.searchName(kind);
    }
    // Pointers are sorted instead of the keys, which each hold a string and a list. From here on
    // keys must not grow, or the pointers would dangle.
    std::vector<const ObjectIdKey*> order;
    order.reserve(keys.size());
    for (const ObjectIdKey& key : keys)
        order.push_back(&key);
    // Ids such as 7 and 07 compare equal; the stable sort leaves them in member order.
    std::stable_sort(order.begin(), order.end(), [](const ObjectIdKey* a, const ObjectIdKey* b) { return *a < *b; });
    // The name Shops with the ids 10_2 and 9_7 gives Shops@9_7@10_2. Without a name the result
    // begins with the first "@".
    QString id = name.isNull() ? QString("") : name;
    for (const ObjectIdKey* key : order)
        id += QLatin1Char('@') + key->id;
    return id;
}

bool MarkerModel::objectIdLess(const QString& a, const QString& b)
{
    return ObjectIdKey(a) < ObjectIdKey(b);
}

bool MarkerModel::operator==(const MarkerModel& other) const
{
    return m_value == other.m_value;
}
