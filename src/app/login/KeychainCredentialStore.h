#pragma once

#include "app/login/ICredentialStore.h"

#include <QObject>

// The platform's credential store (the desktop's secret service or wallet).
// A store that is missing or locked makes every request fail, logged; nothing
// then falls back to a plain file.
class KeychainCredentialStore : public QObject, public ICredentialStore {
    Q_OBJECT
public:
    // The name the secrets are filed under; the application's name when empty.
    explicit KeychainCredentialStore(const QString& service = {}, QObject* parent = nullptr);

    QString service() const { return m_service; }

    void readSecret(const QString& key, ReadHandler handler) override;
    void writeSecret(const QString& key, const QString& secret, DoneHandler handler = {}) override;
    void deleteSecret(const QString& key, DoneHandler handler = {}) override;

private:
    QString m_service;
};
