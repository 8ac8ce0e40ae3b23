#pragma once

#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/Point.h"
#include "protocol/net/IXmlParser.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

class Feature;
class GeometryStyle;

// Reads the server's geometries of editable layers: one layer-options object
// per "couche" element (its name, its features with their geometries and
// styles, the answer's extent). Coordinates come relative to the extent's
// origin and, within a shape, as chains of differences; the reader makes them
// absolute. Keeps no state between calls.
//
// A shape that cannot be read (its first vertex missing, an odd number of
// differences, a value that is not a number) is left out with a logged
// error; the rest of the answer is read. The features returned belong to
// the caller (the layer they are added to takes them) and live in its thread:
// a large layer is built on Qt's global thread pool as well, with the same
// features, order and log lines as when read by one thread.
class XmlParserVYGeometry : public IXmlParser {
public:
    static inline const QString NO_NODE = QStringLiteral("Aucun noeud dans le XML à parser");
    static inline const QString NO_LAYER = QStringLiteral("Aucun noeud couche dans le XML à parser");
    static inline const QString NO_EXTENT = QStringLiteral("Aucun noeud emprise dans le XML à parser");
    static inline const QString BAD_EXTENT = QStringLiteral("Emprise illisible dans le XML à parser");
    static inline const QString FEATURES_PARSED = QStringLiteral(" features parsées...");
    // Server text heights are given for another font box.
    static constexpr double TEXT_HEIGHT_FACTOR = 1.567;
    // Every style read keeps this fill and stroke opacity.
    static constexpr double STYLE_OPACITY = 0.6;
    static constexpr double DEFAULT_STROKE_WIDTH = 1;

    // A QList<MapTypeOptions>, or empty when the answer cannot be read.
    std::any parseXML(const pugi::xml_node& xml, const QVariantList& arguments = {}) override;

    // The same, typed; a document node stands for its root element.
    static std::optional<QList<MapTypeOptions>> parse(const pugi::xml_node& xml);
    // The feature of one "o" element; the layer style is changed (opacities).
    static Feature* parseFeatureXML(const pugi::xml_node& object, double originX, double originY,
                                    GeometryStyle& layerStyle);

    // A number of the answer: absent or empty reads 0, anything else that is
    // not a finite decimal number reads NaN.
    static double readNumber(const QString& text);
    static double readNumber(std::string_view text);
    // The number cut towards zero to a 32-bit signed integer; NaN and values
    // out of range give 0 and a warning (ok, when given, is then false).
    static int cut(double value, const QString& what, bool* ok = nullptr);
    // The first vertex (origin plus "orig") and the vertices of "coord".
    // None, with the reason, when the shape's coordinates cannot be read.
    struct Vertices {
        PointList points;
        QString error;
    };
    static Vertices readVertices(const pugi::xml_node& shape, int type, double originX, double originY);
};
