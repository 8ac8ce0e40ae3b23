#pragma once

#include <QString>

// The names of the form element types of a sheet and of the geocoding form:
// eight rows (one field each) and three tables (the records of a joined table).
class UIFicheInfoTypes {
public:
    UIFicheInfoTypes() = delete;

    static inline const QString LABEL = QStringLiteral("Label");
    static inline const QString HTML_LINK = QStringLiteral("HTMLLink");
    static inline const QString IMAGE = QStringLiteral("Image");
    static inline const QString TEXT_INPUT = QStringLiteral("TextInput");
    static inline const QString DATE_INPUT = QStringLiteral("DateInput");
    static inline const QString COMBOBOX = QStringLiteral("ComboBox");
    static inline const QString CHECKBOX = QStringLiteral("CheckBox");
    static inline const QString COMBOBOX_LINKED = QStringLiteral("ComboBoxLinked");
    static inline const QString TABLE_SIMPLE = QStringLiteral("TableSimple");
    // A table type without any class: the factory refuses it.
    static inline const QString TABLE_EDITABLE = QStringLiteral("TableEditable");
    static inline const QString TABLE_JOIN = QStringLiteral("TableJoin");

    static bool isRow(const QString& type);
    static bool isTable(const QString& type);
};
