/*
 * Queues settings writes on a one-thread pool built on first use, and lets callers wait until that
 * queue is empty.
 */
#include "protocol/util/SettingsWriter.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThreadPool>

namespace {
QThreadPool& writer()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        // One thread: the writes keep their order.
        p->setMaxThreadCount(1);
        // The thread never expires between writes.
        p->setExpiryTimeout(-1);
        qAddPostRoutine(&SettingsWriter::waitForWrites);
        return p;
    }();
    return *pool;
}
}

void SettingsWriter::setValue(const QString& key, const QVariant& value)
{
    // Key and value are captured by copy, as the caller's may be gone by then.
    writer().start([key, value] {
        QSettings settings;
        settings.setValue(key, value);
        settings.sync();
    });
}

void SettingsWriter::waitForWrites()
{
    writer().waitForDone();
}
