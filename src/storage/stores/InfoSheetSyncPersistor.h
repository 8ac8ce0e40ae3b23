#pragma once

#include "storage/stores/InfoSheetPersistorBase.h"

// Reads the sheets of one information layer synchronously, inside the
// caller's handler. It reads the file of the work mode's folder the pool
// serves now, or always the file of one folder when it is given one.
class InfoSheetSyncPersistor : public InfoSheetPersistorBase {
    Q_OBJECT
public:
    // A null database name means the consultation database; a null folder the work mode's.
    explicit InfoSheetSyncPersistor(const QString& tableName, const QString& dbName = QString(),
                                    const QString& folder = QString(), QObject* parent = nullptr);

    void initDB(const QString& dbName, std::function<void()> handler = {}) override;
    XmlAnswer getInfoSheet(const QString& alphaJ) override;
    // Rewrites the stored sheet of the object at once; false when it failed.
    bool rewriteInfoSheet(const QString& alphaJ, const XmlAnswer& sheet);

    const QString& folder() const { return m_folder; }

private:
    // The pool's connection as it is now; the table is made on a new one.
    void refreshConnection();
    ConnectionPtr poolConnection() const;

    QString m_folder;
};
