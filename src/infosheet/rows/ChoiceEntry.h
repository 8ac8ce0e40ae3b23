#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// One entry of a choice list: the value posted to the server (`data`) and the
// text shown (`label`). A row value is a QVariant holding a QString, a
// ChoiceEntry, or nothing.
class ChoiceEntry {
public:
    ChoiceEntry() = default;
    ChoiceEntry(QString data, QString label) : data(std::move(data)), label(std::move(label)) {}

    bool operator==(const ChoiceEntry& other) const = default;

    static bool isEntry(const QVariant& value);
    static QVariant toVariant(const ChoiceEntry& entry) { return QVariant::fromValue(entry); }
    // The text a form posts for a row value: a text as it is, an entry's data,
    // null for nothing.
    static QString postedValue(const QVariant& value);
    // The text shown for a row value: a text as it is, an entry's label.
    static QString shownText(const QVariant& value);

    QString data;
    QString label;
};

Q_DECLARE_METATYPE(ChoiceEntry)
