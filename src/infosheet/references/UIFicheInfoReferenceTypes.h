/*
 * Gathers the texts that a reference's "type" is compared with, so that code choosing by kind uses
 * one spelling. They have to equal the attribute's text exactly, case included, because QString
 * comparison with == is case-sensitive.
 */
#pragma once

#include <QString>

// The kinds of the references ("ref" and its "type") of a sheet presentation.
class UIFicheInfoReferenceTypes {
public:
    // The class is only a scope for the constants and cannot be instantiated.
    UIFicheInfoReferenceTypes() = delete;

    static inline const QString MAP = QStringLiteral("MAP");
    static inline const QString SEARCH = QStringLiteral("SEARCH");
    static inline const QString STAT = QStringLiteral("STAT");
    static inline const QString PLUGIN = QStringLiteral("PLUGIN");
    static inline const QString JOINTABLE = QStringLiteral("JOINTABLE");
    // A kind of its own: the factory compares whole texts, so this does not match JOINTABLE, and
    // the factory answers null for it.
    static inline const QString JOINTABLE_CHECK = QStringLiteral("JOINTABLE_CHECK");
    static inline const QString COMMENT = QStringLiteral("COMMENT");
    static inline const QString SEARCHFORFIELD = QStringLiteral("SEARCHFORFIELD");
    static inline const QString LINKED_COMBO = QStringLiteral("LINKED_COMBO");
    static inline const QString ADDFORLIST = QStringLiteral("ADDFORLIST");
    static inline const QString JOINGRID = QStringLiteral("JOINGRID");
};
