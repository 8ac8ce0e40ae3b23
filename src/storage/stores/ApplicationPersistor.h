#pragma once

#include "storage/stores/IApplicationPersistor.h"
#include "storage/stores/QueuedPersistor.h"

#include <QList>
#include <QString>

// The user's list of server applications ("Mes cartes"), numbered from 1.
class ApplicationPersistor : public QueuedPersistor, public IApplicationPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = PREFIX_DBNAME + QStringLiteral("application");
    static inline const QString TABLE_NAME = QStringLiteral("application");
    static inline const QString FIELD_ID = QStringLiteral("id");
    static inline const QString FIELD_URL = QStringLiteral("url");
    static inline const QString FIELD_NAME = QStringLiteral("name");

    // A null database name means the application database.
    explicit ApplicationPersistor(const QString& dbName = QString(), InitHandler initHandler = {},
                                  QObject* parent = nullptr);

    void getApplications(ApplicationsHandler handler) override;
    // An URL already among the applications last read writes nothing and
    // answers at once. Otherwise the handler runs after the commit that wrote it.
    void putApplication(ApplicationModel& model, DoneHandler handler = {}) override;
    // Nothing at all for an application that was never stored (id -1).
    void updateApplication(const ApplicationModel& model, DoneHandler handler = {}) override;
    // The handler runs once the delete has run, whether it succeeded or not.
    void deleteApplication(int id, DoneHandler handler = {}) override;

    const QList<ApplicationModel>& applicationsLastRead() const { return m_lastRead; }
    void reset() override;

protected:
    std::unique_ptr<TableStructure> createTableStruct() override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;
    void onCommit() override;

private:
    int nextId() const;
    void write(const ApplicationModel& model, DoneHandler handler);
    bool isWaiting(quint64 serial) const;

    QList<ApplicationModel> m_lastRead;
    // The handler of each write, until the write has left the queues.
    QList<std::pair<quint64, DoneHandler>> m_pendingHandlers;
    quint64 m_serial = 0;
};
