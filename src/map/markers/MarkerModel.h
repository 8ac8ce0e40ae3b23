#pragma once

#include "map/editing/EdtionFeatureModel.h"
#include "map/markers/ProxSearchSRM.h"
#include "protocol/model/SearchResultModel.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>
#include <variant>

// What a marker stands for: a search result, a proximity result or a vertex
// under edit, or nothing. The readings that depend on the kind (object id,
// search name, map position, cluster id) live here once, so that markers and
// their managers compute the same texts.
class MarkerModel {
public:
    MarkerModel() = default;
    MarkerModel(SearchResultModelPtr result);
    MarkerModel(ProxSearchSRMPtr proxResult);
    MarkerModel(EdtionFeatureModelPtr vertex);

    enum class Kind { None, SearchResult, ProxSearchResult, EditionVertex };
    Kind kind() const;
    bool isNull() const { return kind() == Kind::None; }

    // The model of that kind, or none.
    SearchResultModelPtr searchResult() const;
    ProxSearchSRMPtr proxSearchSRM() const;
    EdtionFeatureModelPtr editionFeature() const;
    // The search result shown: the result itself, or the srm of a proximity result.
    SearchResultModelPtr shownResult() const;

    // The object id read as `kind` reads it: champGeo, srm.champGeo, or the
    // vertex id; empty when this model is of another kind.
    QString objectId(Kind kind) const;
    QString objectId() const { return objectId(kind()); }
    // The name of the set: the proximity search's label, nameRech, or the id
    // of the vertex's map layer.
    QString searchName(Kind kind) const;
    QString searchName() const { return searchName(kind()); }
    // Map position as `kind` reads it; none when this model is of another kind.
    std::optional<QPointF> position(Kind kind) const;
    std::optional<QPointF> position() const { return position(kind()); }

    // name + "||" + object id; the vertex id alone; null without a model.
    QString markerId() const;
    // The id of a cluster of these members: the first non-empty search name,
    // "@", and the object ids in ascending numeric order joined by "@". The
    // first member's kind decides how every member is read. Null for no member.
    static QString clusterUniqueId(const QList<MarkerModel>& members);
    // Numeric order; ids made of "_"-joined numbers compare part by part, and
    // parts that are not numbers compare as text.
    static bool objectIdLess(const QString& a, const QString& b);

    bool operator==(const MarkerModel& other) const;

private:
    std::variant<std::monostate, SearchResultModelPtr, ProxSearchSRMPtr, EdtionFeatureModelPtr> m_value;
};
