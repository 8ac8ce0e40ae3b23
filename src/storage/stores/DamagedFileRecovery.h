#pragma once

#include "storage/sql/CustomSQLConnection.h"

#include <QString>

#include <memory>

class QueuedPersistor;

// What a queued store does when its database file turns out damaged, at
// opening or later, and how it stops using a file it cannot use.
class DamagedFileRecovery {
public:
    enum class Policy { Keep, Rebuild, MoveAside };

    explicit DamagedFileRecovery(QueuedPersistor& store) : m_store(store) {}

    Policy policy() const { return m_policy; }
    void setPolicy(Policy policy, const QString& description);
    // What the file holds, as the user is told.
    QString fileDescription() const;
    const QString& movedAsidePath() const { return m_movedAsidePath; }

    // The opening failed; the base class has recorded why.
    void onInitDBFailed();
    // A statement on `connection` met damage: dealt with on the next turn,
    // once the failed statement has had its answer.
    void onDamageFound(const std::weak_ptr<CustomSQLConnection>& connection, const SQLError& error);
    bool damageFound() const { return m_damageFound; }
    void forgetDamage() { m_damageFound = false; }
    // A successful start: a file damaged later may be taken out of the way again.
    void allowRecovery() { m_mayRecoverDamagedFile = true; }
    // Stops using the file: waiting reads answered without row, writes kept
    // in memory (the user told, for user data).
    void becomeUnavailable(const QString& reason);

private:
    void recoverFromDamage(const std::weak_ptr<CustomSQLConnection>& connection);
    // `damaged`: the opened connection that met the damage, none when the
    // opening itself failed.
    void handleDamagedFile(const SQLError& error, const ConnectionPtr& damaged);

    QueuedPersistor& m_store;
    Policy m_policy = Policy::Keep;
    QString m_description;
    QString m_movedAsidePath;
    // Lowered when a damaged file was taken out of the way, raised again by a successful start.
    bool m_mayRecoverDamagedFile = true;
    // Damage met on the current connection, dealt with on the next turn.
    bool m_damageFound = false;
    bool m_recoveryScheduled = false;
    SQLError m_damageError;
};
