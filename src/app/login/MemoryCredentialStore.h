#pragma once

#include "app/login/ICredentialStore.h"

#include <QHash>
#include <QObject>

// A credential store kept in memory for tests: it answers like the platform
// store, on a later turn of the event loop, and can be made to fail like it.
class MemoryCredentialStore : public QObject, public ICredentialStore {
    Q_OBJECT
public:
    explicit MemoryCredentialStore(QObject* parent = nullptr);

    void readSecret(const QString& key, ReadHandler handler) override;
    void writeSecret(const QString& key, const QString& secret, DoneHandler handler = {}) override;
    void deleteSecret(const QString& key, DoneHandler handler = {}) override;

    // What is stored now, for assertions.
    const QHash<QString, QString>& secrets() const { return m_secrets; }
    // Makes every later request fail, as a locked or missing platform store does.
    void setAvailable(bool available) { m_available = available; }

private:
    void answer(std::function<void()> call);

    QHash<QString, QString> m_secrets;
    bool m_available = true;
};
