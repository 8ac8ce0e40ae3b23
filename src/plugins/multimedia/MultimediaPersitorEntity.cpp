/*
 * Builds a media entity stamped with the current local time.
 */
#include "plugins/multimedia/MultimediaPersitorEntity.h"

MultimediaPersitorEntity::MultimediaPersitorEntity(const QString& mkey, const QByteArray& bytes)
    : mkey(mkey), bytes(bytes), date(QDateTime::currentDateTime())
{
}
