#pragma once

#include "storage/stores/IPOIPersistor.h"
#include "storage/sql/LayerTableName.h"
#include "storage/stores/POIValueFilter.h"
#include "storage/stores/QueuedPersistor.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

class Geometry;

// The results of one proximity search kept on the device, so that the search
// can be answered locally: by extent, by chosen values of a column, as
// distinct values and as suggestions. One table per search in "app_poi".
class POIPersistor : public QueuedPersistor, public IPOIPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = PREFIX_DBNAME + QStringLiteral("poi");
    static inline const QString FIELD_CHAMPGEO = QStringLiteral("champGeo");
    static inline const QString FIELD_NAME = QStringLiteral("name");
    static inline const QString FIELD_VALUE = QStringLiteral("value");
    static inline const QString FIELD_LABELFIELD1 = QStringLiteral("labelField1");
    static inline const QString FIELD_LABELFIELD2 = QStringLiteral("labelField2");
    static inline const QString FIELD_DISPLAY1 = QStringLiteral("display1");
    static inline const QString FIELD_DISPLAY2 = QStringLiteral("display2");
    static inline const QString FIELD_CENTERX = QStringLiteral("centerX");
    static inline const QString FIELD_CENTERY = QStringLiteral("centerY");
    static inline const QString FIELD_INFONAME = QStringLiteral("infoName");

    // More points than this in the extent: none are shown, the user zooms in.
    static constexpr int MAX_POI_RESULTS = 100;
    static inline const QString TOO_MANY_ITEMS = QStringLiteral("Trop d'éléments à charger. Veuillez vous rapprocher");
    // Beyond this many ids already requested they are left out after the read,
    // so that the statement stays within the engine's parameter limit.
    static constexpr int MAX_BOUND_IDS = 5000;

    using RowsHandler = std::function<void(const std::optional<SQLResult>& rows)>;
    using DistinctHandler = std::function<void(const std::optional<SQLResult>& rows, const QVariantMap& context)>;
    using DoneHandler = std::function<void()>;
    // The searches grouped with a search for the distinct-value filter (the
    // shell's capability options); the search alone until the shell sets it.
    using DistinctGroupResolver = std::function<QStringList(const QString& searchName)>;

    // `tableName` is the formatted search name.
    POIPersistor(const QString& tableName, const QString& searchName, InitHandler initHandler = {},
                 QObject* parent = nullptr);

    // The key of a search's store, and the name of its table in a new file:
    // the escaped name (every character other than an ASCII letter or digit
    // becomes "_"), followed by a short hash of the exact name when the escape
    // changed it.
    static QString formatSearchName(const QString& searchName);
    // The table becomes the search's in each file the store opens (now and at
    // every opening): its own, or the one a file written before, or
    // downloaded, named by the escape alone.
    void followSearchName();

    static void setAdditionnalFilters(const QString& searchName, const POIValueFilter& filter);
    static const QHash<QString, POIValueFilter>& additionnalFilters();
    static void setDistinctGroupResolver(DistinctGroupResolver resolver);
    // Forgets the filters and the resolver (tests).
    static void resetShared();

    const QString& searchName() const { return m_searchName; }
    const QString& tableName() const { return m_tableName; }

    // The read made once the store is first ready, for a store made by a read.
    void setStartupRequest(const MapExtent& extent, const QStringList& alreadyRequested,
                           std::function<void(const QString& searchName, const MapExtent& extent,
                                              const std::shared_ptr<SearchResults>& results)>
                               handler);
    const std::optional<MapExtent>& extentToLoadStartup() const { return m_extentToLoadStartup; }
    // Runs `action` once, at the end of the first initialisation or when the
    // store turns out unable to use its file, whichever comes first.
    void onFirstStart(std::function<void()> action);

    // Not answered by a store still opening; answered empty by one that cannot use its file.
    void getPOIItems(const MapExtent& extent, const QStringList& alreadyRequested, ResultsHandler handler) override;
    void setPOIItems(const QList<SearchResultModelPtr>& results) override;
    // The condition of getPOIItems, with its row limit.
    PredicatePrinter extentCondition(const MapExtent& extent, const QStringList& alreadyRequested) const;

    // The distinct values of one column; the context gets "persistor" = this store.
    void getDistinct(const QString& column, DistinctHandler handler, QVariantMap context = {});
    // Rows whose display1 or display2 holds the text (LIKE "%text%", the text bound).
    void getSuggestions(const QString& text, RowsHandler handler);
    // Dispatches "onUpdate" whatever the outcome, then calls the handler.
    void deleteById(const QString& id, DoneHandler handler = {});
    // At once, without handler and without "onUpdate".
    void removePOI(const QString& id);
    // The point of object `id` moved to (x, y), kept as they are.
    void updatePOIPosition(const QString& id, double x, double y);
    // The point of the geometry's feature moved to its first vertex; nothing
    // for a geometry without feature or without vertex.
    void updatePOIPosition(const Geometry& geometry);

    void reset() override;

    // A stored row as a result, its fields taken from the columns of the same
    // names; the search name is left to the caller.
    static SearchResultModelPtr modelFromRow(const QVariantMap& row);

    // A centre as stored: truncated toward zero into 32 bits, 0 when not a number.
    static int storedCoordinate(double value);

protected:
    void initDB(const QString& dbName, std::function<void()> handler = {}) override;
    void onInitDB() override;
    std::unique_ptr<TableStructure> createTableStruct() override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;

private:
    void answerItems(const std::optional<SQLResult>& result, const QStringList& leftOut,
                     const ResultsHandler& handler);

    QString m_tableName;
    bool m_followsSearchName = false;
    // The file's tables when the store last looked.
    LayerTableName::Listing m_tables;
    void useSearchTable(const QString& dbName);
    QString m_searchName;
    std::optional<MapExtent> m_extentToLoadStartup;
    QStringList m_alreadyRequestedAlphaJ;
};
