/*
 * Holds secrets in a hash and reports results through a zero-delay timer, so handlers run after
 * the calling method has returned.
 */
#include "app/login/MemoryCredentialStore.h"

#include <QTimer>

MemoryCredentialStore::MemoryCredentialStore(QObject* parent) : QObject(parent) {}

void MemoryCredentialStore::answer(std::function<void()> call)
{
    // With this object as context, answers still waiting are dropped when the store is destroyed.
    QTimer::singleShot(0, this, std::move(call));
}

void MemoryCredentialStore::readSecret(const QString& key, ReadHandler handler)
{
    const auto it = m_secrets.constFind(key);
    // An unknown key and an unavailable store both give a null string; the value is fixed now, not
    // when the handler runs.
    const QString secret = m_available && it != m_secrets.constEnd() ? *it : QString();
    answer([handler = std::move(handler), secret] {
        if (handler)
            handler(secret);
    });
}

void MemoryCredentialStore::writeSecret(const QString& key, const QString& secret, DoneHandler handler)
{
    if (m_available)
        m_secrets.insert(key, secret);
    answer([handler = std::move(handler), done = m_available] {
        if (handler)
            handler(done);
    });
}

void MemoryCredentialStore::deleteSecret(const QString& key, DoneHandler handler)
{
    if (m_available)
        m_secrets.remove(key);
    answer([handler = std::move(handler), done = m_available] {
        if (handler)
            handler(done);
    });
}
