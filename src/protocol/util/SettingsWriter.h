#pragma once

#include <QString>
#include <QVariant>

// Writes settings off the calling thread: QSettings syncs its file to disk on
// every write, and a tap must not wait for the disk. Writes run one after the
// other, in the order asked; a reader on any thread sees a value once its
// write has run (QSettings shares one cache per file within the process).
class SettingsWriter {
public:
    static void setValue(const QString& key, const QVariant& value);
    // Returns once every write asked so far is on disk; also run when the
    // application object goes.
    static void waitForWrites();
};
