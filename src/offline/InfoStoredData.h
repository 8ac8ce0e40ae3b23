#pragma once

#include "protocol/events/EventDispatcher.h"
#include "storage/sql/CustomSQLConnection.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <memory>

class PersistorBase;

// One local database listed on the storage management screen.
class InfoStoredData : public EventDispatcher {
public:
    // Dispatched when `details` changes, so its row shows it.
    static inline const QString DETAILS_CHANGED = QStringLiteral("detailsChanged");

    QString label;
    QString dbName;
    // The listed file: the one emptied and measured.
    QString filePath;
    // The stores that forget what they knew once the emptying ends.
    QList<QPointer<PersistorBase>> persistors;
    ConnectionPtr sqlConnection;

    const QString& details() const { return m_details; }
    void setDetails(const QString& details);

private:
    QString m_details;
};

using InfoStoredDataPtr = std::shared_ptr<InfoStoredData>;
Q_DECLARE_METATYPE(InfoStoredDataPtr)
