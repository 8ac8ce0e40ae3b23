#include "app/login/KeychainCredentialStore.h"

#include "protocol/log/DebugLogger.h"

#include <QCoreApplication>

#include <qt6keychain/keychain.h>

namespace {
// Starts a job that deletes itself once it has answered, and only then: the
// platform call it waits on cannot be cancelled and reports to the job, so
// the job has no parent that could delete it first. A failure other than a
// missing entry is logged with the key, never with a secret.
template <class Job, class Finish>
void run(Job* job, const QString& key, const char* method, Finish finish)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, key, method, finish](QKeychain::Job*) {
        const QKeychain::Error error = job->error();
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            DebugLogger::error(QStringLiteral("Coffre des mots de passe indisponible pour ") + key + QStringLiteral(": ")
                                   + job->errorString(),
                               "KeychainCredentialStore", method);
        finish(*job, error);
    });
    job->start();
}
} // namespace

KeychainCredentialStore::KeychainCredentialStore(const QString& service, QObject* parent)
    : QObject(parent), m_service(service.isEmpty() ? QCoreApplication::applicationName() : service)
{
    if (m_service.isEmpty())
        m_service = QStringLiteral("orvik-mobile");
}

void KeychainCredentialStore::readSecret(const QString& key, ReadHandler handler)
{
    run(new QKeychain::ReadPasswordJob(m_service), key, "readSecret",
        [handler = std::move(handler)](QKeychain::ReadPasswordJob& job, QKeychain::Error error) {
            if (handler)
                handler(error == QKeychain::NoError ? job.textData() : QString());
        });
}

void KeychainCredentialStore::writeSecret(const QString& key, const QString& secret, DoneHandler handler)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(secret);
    run(job, key, "writeSecret", [handler = std::move(handler)](QKeychain::WritePasswordJob&, QKeychain::Error error) {
        if (handler)
            handler(error == QKeychain::NoError);
    });
}

void KeychainCredentialStore::deleteSecret(const QString& key, DoneHandler handler)
{
    run(new QKeychain::DeletePasswordJob(m_service), key, "deleteSecret",
        [handler = std::move(handler)](QKeychain::DeletePasswordJob&, QKeychain::Error error) {
            if (handler)
                handler(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
        });
}
