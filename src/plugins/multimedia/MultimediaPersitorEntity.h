#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

// One row of a table "images": a photo or video waiting to be sent, or the
// local copy of a server file. Absent texts are null QStrings, absent bytes a
// null QByteArray, an absent date an invalid QDateTime.
class MultimediaPersitorEntity {
public:
    // Key of an entity that has no row yet.
    static constexpr int NO_KEY = -1;
    // Width and height of a photo taken offline.
    static constexpr int UNKNOWN_SIZE = -1;

    // `date` is the time of construction.
    explicit MultimediaPersitorEntity(const QString& mkey = QString(), const QByteArray& bytes = QByteArray());

    int key = NO_KEY;
    // Pending store: link to a shape added offline or to a pending metadata record.
    QString hash;
    // Pending store: upload directory; storage store: the file's path on the server.
    QString mkey;
    QByteArray bytes;
    QDateTime date;
    int w = 0;
    int h = 0;
    // Pending store: how far its sending went (the upload's names, then the
    // record it was registered as), so that a new run never repeats a step
    // the server already applied; none before the first step.
    QString sent;
};

Q_DECLARE_METATYPE(MultimediaPersitorEntity)
