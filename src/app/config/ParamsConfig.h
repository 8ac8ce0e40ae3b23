#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// The PARAMS element of an application's xml/config.xml. A new one is made for
// every configuration read; the shared values below outlive it.
class ParamsConfig {
public:
    static inline const QString DEFAULT_INFO_MAP_SIZE = QStringLiteral("600@400");
    static inline const QString DEFAULT_WORD_MAP_SIZE = QStringLiteral("500@400");
    static inline const QString DEFAULT_EXPORT_MAP_SIZE = QStringLiteral("600@800");

    // The last non-empty scaleValues of the run.
    static inline QStringList scaleInitialArray;

    bool forceExtent = false;
    int tmsLevelsToIgnore = 0;
    int skipLowTMSLevels = 0;
    bool allFiltersAreCombo = false;
    QString infoMapSize = DEFAULT_INFO_MAP_SIZE;
    QString defaultDotDocument;
    QString wordMapSize = DEFAULT_WORD_MAP_SIZE;
    bool allFilled = false;
    QStringList notAllFilledArray;
    QStringList allFilledArray;
    QString themePath;
    // Inside the document the configuration keeps with this object.
    pugi::xml_node configSpeSearch;
    QString exportMapSize = DEFAULT_EXPORT_MAP_SIZE;

    // Fills the object from a PARAMS element and sets the shared values it
    // controls (tile levels, the search commands' field values).
    void load(const pugi::xml_node& params);

    // A level count: blanks around it, decimal or "0x" hexadecimal, cut toward
    // zero to 32 bits; 0 when it is not a number.
    static int toLevelCount(const QString& text);

    // Shared values back to their start (tests).
    static void resetShared();
};
