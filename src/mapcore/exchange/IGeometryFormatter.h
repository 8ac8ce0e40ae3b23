#pragma once

#include <QList>
#include <QString>

#include <optional>

class Feature;

// The writer of the geometry text sent to the map server, as the map widget
// uses it to collect an edit. The writer keeps the report of what the latest
// collection added, edited and deleted.
class IGeometryFormatter {
public:
    static inline const QString MODE_ADDED = QStringLiteral("ModeAdded");
    static inline const QString MODE_EDITED = QStringLiteral("ModeEdited");
    static inline const QString MODE_FULL = QStringLiteral("ModeFull");

    virtual ~IGeometryFormatter() = default;

    virtual QString formatFeatures(const QList<Feature*>& features, const QString& mode = MODE_FULL,
                                   const QString& separator = QStringLiteral("|")) = 0;
    virtual QString formatDeletedFeatures(const QList<Feature*>& features) = 0;
    // The latest report becomes a new, empty one.
    virtual void resetLatestReport() = 0;
    // The latest report's summary; none before any collection.
    virtual std::optional<QString> latestReportSummary() const = 0;
};
