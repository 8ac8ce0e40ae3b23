#pragma once

#include <QString>

#include <functional>

// The platform's protected store for secrets (passwords). Every answer comes
// on a later turn of the event loop, never inside the call.
class ICredentialStore {
public:
    // The stored text; null when nothing is stored under the key or the store
    // could not be read.
    using ReadHandler = std::function<void(const QString& secret)>;
    // Whether the store did what was asked.
    using DoneHandler = std::function<void(bool done)>;

    virtual ~ICredentialStore() = default;

    virtual void readSecret(const QString& key, ReadHandler handler) = 0;
    virtual void writeSecret(const QString& key, const QString& secret, DoneHandler handler = {}) = 0;
    // Deleting a key that holds nothing counts as done.
    virtual void deleteSecret(const QString& key, DoneHandler handler = {}) = 0;
};
