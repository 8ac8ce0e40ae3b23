/*
 * Builds a chain of stores in which the init handler of one creates the next, so each waits for
 * its predecessor to report. The chain starts in onPermission, which m_answered lets through once.
 * The checks on the store pointers keep a handler that is called again from replacing a store
 * already in use.
 */
#include "storage/stores/ApplicationPersistorMaster.h"

#include "protocol/log/DebugLogger.h"
#include "storage/stores/ApplicationPersistor.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/StorageEnvironment.h"
#include "storage/stores/UserPersistor.h"

#include <QPointer>
#include <QTimer>

ApplicationPersistorMaster::ApplicationPersistorMaster(PermissionRequest request, QObject* parent) : QObject(parent)
{
    QPointer<ApplicationPersistorMaster> self(this);
    if (!request) {
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->onPermission(StorageEnvironment::storagePermissionGranted());
        });
        return;
    }
    auto answer = [self](bool granted) {
        // Tested before the setting is written, so that a repeated answer changes neither the
        // setting nor the stores.
        if (!self || self->m_answered)
            return;
        // The platform's answer is what the pool goes by from now on.
        StorageEnvironment::setStoragePermissionGranted(granted);
        self->onPermission(granted);
    };
    try {
        request(answer);
    } catch (...) {
        // The exception does not count as a refusal: m_answered stays false, and an answer that
        // still arrives through the callback is accepted.
        DebugLogger::error(QStringLiteral("Demande d'accès au stockage impossible"), this, "ApplicationPersistorMaster");
    }
}

// Defined here because unique_ptr needs the complete store types to delete them, and the header
// only declares them.
ApplicationPersistorMaster::~ApplicationPersistorMaster() = default;

void ApplicationPersistorMaster::onPermission(bool granted)
{
    // Only the first answer counts.
    if (m_answered)
        return;
    m_answered = true;
    if (!granted) {
        DebugLogger::warn(QStringLiteral("Accès au stockage refusé : aucune donnée locale"), this, "onPermission");
        return;
    }
    QPointer<ApplicationPersistorMaster> self(this);
    m_applicationPersistor = std::make_unique<ApplicationPersistor>(QString(), [self](QueuedPersistor*) {
        if (self && !self->m_filePersistor)
            self->createFilePersistor();
    });
    emit persistorCreated();
}

void ApplicationPersistorMaster::createFilePersistor()
{
    QPointer<ApplicationPersistorMaster> self(this);
    m_filePersistor = std::make_unique<FilePersistor>(QString(), [self](QueuedPersistor*) {
        if (self && !self->m_userPersistor)
            self->createUserPersistor();
    });
    emit persistorCreated();
}

void ApplicationPersistorMaster::createUserPersistor()
{
    m_userPersistor = std::make_unique<UserPersistor>();
    emit persistorCreated();
}
