#pragma once

#include <QList>
#include <QString>

#include <memory>

class Feature;
class ModifGeomReport;

// Writes vector geometries in the server's geometry text: the ADDED and
// EDITED parameters of a validated geometry edit (also kept unchanged in
// pending edits), the DELETED ids, and whole layers with their colours.
// Other screens read these texts back by their markers, so the form is
// binding to the character. Static operations only; the one state is the
// report of the validation under way.
class OrvikGeometryFormatter {
public:
    // Visible geometries marked added; new objects get temporary ids; counted as added.
    static inline const QString MODE_ADDED = QStringLiteral("ModeAdded");
    // Visible geometries marked edited, not added, of objects the server knows; counted as edited.
    static inline const QString MODE_EDITED = QStringLiteral("ModeEdited");
    // Every visible geometry, with temporary ids and colours.
    static inline const QString MODE_FULL = QStringLiteral("ModeFull");
    // Every visible geometry, with temporary ids.
    static inline const QString MODE_TEMPORARY_MODIFICATION = QStringLiteral("ModeTempModif");
    // Every visible geometry; the report key of deleted geometries.
    static inline const QString MODE_DELETED = QStringLiteral("ModeDeleted");

    // The text of an empty list: the edit screens compare with it.
    static inline const QString EMPTY_TEXT = QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:POINTS:LIGNES:TEXT:HTMLTEXT:");
    static inline const QString NO_GEOMETRY = QStringLiteral("OrvikGeometryFormatter::formatFeatures:Aucune geométrie");
    static inline const QString NO_FIRST_POINT =
        QStringLiteral("OrvikGeometryFormatter::getFirstPointCxCy:Impossible de récupérer le premier point");

    // Where the current validation counts its geometries, or none; the map
    // widget replaces it at the start of every validation.
    static inline std::shared_ptr<ModifGeomReport> latestModifGeoReport;

    // The separator is accepted and never changes the text. Features keep
    // their ids (temporary ids only live while their items are written).
    static QString formatFeatures(const QList<Feature*>& features, const QString& mode = MODE_FULL,
                                  const QString& separator = QStringLiteral(""));
    // "id_geometryId" of every geometry, joined by ","; each counted as deleted.
    static QString formatDeletedFeatures(const QList<Feature*>& features);

    // Every "=", ":", "@", "|", "!" and "&" replaced by its brace word.
    static QString replaceConflictingChars(const QString& text);
    // A rich text's paragraph and font markup as the server takes it: only
    // the colours of the runs remain, paragraphs end in line breaks, then
    // the escapes above.
    static QString rewriteRichText(const QString& markup);

    // Makes this writer the map widget's (the edit collection and exports go through it).
    static void installOnMapContainer();
};
