/*
 * Loads the features of a downloaded layer that meet a map extent at the current scale.
 * loadFeatures joins a box test with a scale band test, caps the number of rows and passes the
 * query to GeometryRow, which builds the features with the style styleOfRow reads from each row.
 * The store is read-only, so the table structure set up in the constructor describes a file made
 * elsewhere and must match its columns.
 */
#include "storage/stores/LayerPersistor.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/stores/GeometryRow.h"
#include "storage/stores/IPersistorMapManager.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/stores/StorageEnvironment.h"
#include "storage/sql/TableStructure.h"

namespace {
std::shared_ptr<ComparePredicate> compare(const QString& field, const QString& op, double value)
{
    auto c = std::make_shared<ComparePredicate>(op);
    c->setLeft(std::make_shared<FieldExpression>(field));
    c->setRight(std::make_shared<LiteralExpression>(value));
    return c;
}

// field >= low AND field <= high
void addBetween(BooleanPredicate& group, const QString& field, double low, double high)
{
    group.addPredicate(compare(field, Operator::GREATER_THAN_OR_EQUAL_TO, low));
    group.addPredicate(compare(field, Operator::LESS_THAN_OR_EQUAL_TO, high));
}

// low <= value <= high for a box side: min <= edge AND max >= edge
void addCrossing(BooleanPredicate& group, const QString& minField, const QString& maxField, double edge)
{
    group.addPredicate(compare(minField, Operator::LESS_THAN_OR_EQUAL_TO, edge));
    group.addPredicate(compare(maxField, Operator::GREATER_THAN_OR_EQUAL_TO, edge));
}

quint32 component(const QStringList& parts, int index)
{
    // A missing, negative or non-numeric component counts as 0, so a short text such as "255"
    // still gives a colour, with green and blue at 0.
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const uint value = parts.at(index).trimmed().toUInt(&ok);
    return ok ? value : 0;
}

double opacityOf(const QVariant& value)
{
    // A missing or unreadable opacity means fully opaque; a stored 0 stays 0 and is fully
    // transparent.
    if (!value.isValid() || value.isNull())
        return 1;
    bool ok = false;
    const double opacity = value.toDouble(&ok);
    return ok ? opacity : 1;
}
}

LayerPersistor::LayerPersistor(const QString& tableName, InitHandler initHandler, QObject* parent)
    : QueuedPersistor(DATABASE_NAME, std::move(initHandler), parent)
{
    // Built by the server and downloaded: never created or written here.
    readOnly = true;
    // Downloaded again when damaged; the file itself is kept beside.
    setDamagedFilePolicy(DamagedFilePolicy::Rebuild);
    TableStructure structure(tableName, DATABASE_NAME);
    addLayerFields(structure);
    setTableStruct(structure);
}

void LayerPersistor::addLayerFields(TableStructure& structure)
{
    GeometryRow::addFields(structure, true);
    structure.addField(FIELD_FILL_COLOR, TableStructure::FIELD_TEXT);
    structure.addField(FIELD_FILL_OPACITY, TableStructure::FIELD_FLOAT);
    structure.addField(FIELD_STROKE_COLOR, TableStructure::FIELD_TEXT);
    structure.addField(FIELD_STROKE_OPACITY, TableStructure::FIELD_FLOAT);
    structure.addField(FIELD_ZOOM_MIN, TableStructure::FIELD_INTEGER);
    structure.addField(FIELD_ZOOM_MAX, TableStructure::FIELD_INTEGER);
}

QStringList LayerPersistor::readColumns()
{
    // The box and zoom columns are left out because they serve only in the query's condition.
    // Every column styleOfRow uses must be listed here, or it would fall back to its defaults.
    return {GeometryRow::FIELD_ID,         GeometryRow::FIELD_TYPE,     GeometryRow::FIELD_COORD,
            GeometryRow::FIELD_FEATURE_ID, GeometryRow::FIELD_GEOMETRY_ID, FIELD_FILL_COLOR,
            FIELD_FILL_OPACITY,            FIELD_STROKE_COLOR,          FIELD_STROKE_OPACITY};
}

// Tells whether a row's box meets the extent, as ten cases joined by OR: four for a corner inside,
// three for a box spanning the height and three for one spanning the width. The corners alone are
// not enough: for an extent of 0 to 10 on both axes, a box with x from -5 to 15 and y from 4 to 6
// has no corner inside and is found by the last case. Comparisons include equality, so a box that
// only touches the extent matches.
std::shared_ptr<BooleanPredicate> LayerPersistor::getFeatureInExtentPredicate(const MapExtent& extent)
{
    const QString& minX = GeometryRow::FIELD_MIN_X;
    const QString& maxX = GeometryRow::FIELD_MAX_X;
    const QString& minY = GeometryRow::FIELD_MIN_Y;
    const QString& maxY = GeometryRow::FIELD_MAX_Y;
    auto any = std::make_shared<BooleanPredicate>(Operator::OR);
    // The filler runs before addCase returns, so the lambdas may capture loop variables by
    // reference.
    auto addCase = [&](const std::function<void(BooleanPredicate&)>& fill) {
        auto all = std::make_shared<BooleanPredicate>(Operator::AND);
        fill(*all);
        any->addPredicate(all);
    };
    // A corner of the box inside the extent.
    for (const QString& x : {minX, maxX})
        for (const QString& y : {minY, maxY})
            addCase([&](BooleanPredicate& all) {
                addBetween(all, x, extent.west, extent.east);
                addBetween(all, y, extent.south, extent.north);
            });
    // Spanning the extent's height: across the west edge, across the east edge, within the width.
    auto spanHeight = [&](BooleanPredicate& all) {
        all.addPredicate(compare(minY, Operator::LESS_THAN_OR_EQUAL_TO, extent.south));
        all.addPredicate(compare(maxY, Operator::GREATER_THAN_OR_EQUAL_TO, extent.north));
    };
    // A box that covers the whole extent has no corner inside either; it is caught here, and again
    // by other cases, which is harmless under OR.
    addCase([&](BooleanPredicate& all) {
        spanHeight(all);
        addCrossing(all, minX, maxX, extent.west);
    });
    addCase([&](BooleanPredicate& all) {
        spanHeight(all);
        addCrossing(all, minX, maxX, extent.east);
    });
    addCase([&](BooleanPredicate& all) {
        spanHeight(all);
        all.addPredicate(compare(minX, Operator::GREATER_THAN_OR_EQUAL_TO, extent.west));
        all.addPredicate(compare(maxX, Operator::LESS_THAN_OR_EQUAL_TO, extent.east));
    });
    // Spanning the extent's width: across the south edge, across the north edge, within the height.
    auto spanWidth = [&](BooleanPredicate& all) {
        all.addPredicate(compare(minX, Operator::LESS_THAN_OR_EQUAL_TO, extent.west));
        all.addPredicate(compare(maxX, Operator::GREATER_THAN_OR_EQUAL_TO, extent.east));
    };
    addCase([&](BooleanPredicate& all) {
        spanWidth(all);
        addCrossing(all, minY, maxY, extent.south);
    });
    addCase([&](BooleanPredicate& all) {
        spanWidth(all);
        addCrossing(all, minY, maxY, extent.north);
    });
    addCase([&](BooleanPredicate& all) {
        spanWidth(all);
        all.addPredicate(compare(minY, Operator::GREATER_THAN_OR_EQUAL_TO, extent.south));
        all.addPredicate(compare(maxY, Operator::LESS_THAN_OR_EQUAL_TO, extent.north));
    });
    return any;
}

double LayerPersistor::bandValue(const MapExtent& extent, double mapWidthPixels, int dotsPerInch)
{
    // Guards the division below; an unknown resolution gives band 0.
    if (dotsPerInch <= 0)
        return 0;
    // The width is a double, so the division keeps its fraction. 960 pixels at 96 dots per inch
    // are 10 inches; an extent 500 units wide then gives 5000 times CM_PER_INCH. The band grows
    // with the extent.
    const double widthCm = mapWidthPixels / dotsPerInch * CM_PER_INCH;
    // The product, not the quotient: the packages' bands were computed so.
    return (extent.east - extent.west) * widthCm;
}

LayerPersistor::ColorText LayerPersistor::parseColorText(const QString& text, bool withWidth)
{
    ColorText out;
    // A blank text leaves both the colour and the width at their defaults.
    if (text.trimmed().isEmpty())
        return out;
    QString colour = text;
    // "255,0,0|3" gives red and width 3. When withWidth is false the bar stays in the third
    // component, which then reads as 0, so texts that carry a width need the flag.
    if (withWidth) {
        const int bar = text.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            colour = text.left(bar);
            bool ok = false;
            const int width = text.mid(bar + 1).trimmed().toInt(&ok);
            // An unreadable width after the bar is 0, not unset: styleOfRow uses its default only
            // when there is no bar at all.
            out.width = ok ? width : 0;
        }
    }
    const QStringList parts = colour.split(QLatin1Char(','));
    out.color = GeometryStyle::rgb2hex(component(parts, 0), component(parts, 1), component(parts, 2));
    return out;
}

GeometryStyle LayerPersistor::styleOfRow(const QVariantMap& row, bool withWidths)
{
    const ColorText fill = parseColorText(row.value(FIELD_FILL_COLOR).toString(), withWidths);
    const ColorText stroke = parseColorText(row.value(FIELD_STROKE_COLOR).toString(), withWidths);
    // The drawn width is the sum of both texts' widths: a fill ending in "|2" and a stroke ending
    // in "|1" give 3. A text without a width adds its own default instead.
    const int width = withWidths ? fill.width.value_or(DEFAULT_FILL_WIDTH) + stroke.width.value_or(DEFAULT_STROKE_WIDTH)
                                 : DEFAULT_STROKE_WIDTH;
    return GeometryStyle(fill.color, opacityOf(row.value(FIELD_FILL_OPACITY)), stroke.color, width,
                         opacityOf(row.value(FIELD_STROKE_OPACITY)));
}

void LayerPersistor::loadFeatures(const QString& layerName, const MapExtent& extent, LoadHandler handler)
{
    // In this case the method returns without passing the handler on, so a caller must not count
    // on an answer.
    if (!answersReads())
        return;
    double mapWidth = 0;
    int dpi = 0;
    // Without a map manager both values stay 0 and the band is 0, so only rows whose zoom range
    // includes 0 can match.
    if (m_mapManager) {
        mapWidth = m_mapManager->mapWidth();
        dpi = m_mapManager->applicationDPI();
    } else {
        DebugLogger::warn(QStringLiteral("Aucun gestionnaire de carte, palier d'échelle 0"), this, "loadFeatures");
    }
    const double band = bandValue(extent, mapWidth, dpi);
    auto condition = std::make_shared<BooleanPredicate>(Operator::AND);
    condition->addPredicate(getFeatureInExtentPredicate(extent));
    // Both limits are inclusive, so a row matches when the band equals its minimum or its maximum.
    condition->addPredicate(compare(FIELD_ZOOM_MIN, Operator::LESS_THAN_OR_EQUAL_TO, band));
    condition->addPredicate(compare(FIELD_ZOOM_MAX, Operator::GREATER_THAN_OR_EQUAL_TO, band));
    PredicatePrinter predicate(condition);
    // The cap belongs to the query, so it applies to rows that already passed the extent and band
    // tests; matches beyond it are not loaded.
    predicate.limit = StorageEnvironment::maxOfflineGeometries();
    GeometryRow::load(
        *this, readColumns(), predicate, layerName,
        [](const QList<QVariantMap>& rows) {
            return GeometryRow::buildFeatures(rows, [](const QVariantMap& row) { return styleOfRow(row, true); });
        },
        std::move(handler));
}
