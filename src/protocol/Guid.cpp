/*
 * Makes a text id of LENGTH characters: the current time in decimal milliseconds, cut to fit, then
 * padded with random hexadecimal digits.
 */
#include "protocol/Guid.h"

#include <QDateTime>
#include <QRandomGenerator>

Guid::Guid() : m_id(GetGuid()) {}

QString Guid::GetGuid()
{
    static const char digits[] = "0123456789abcdef";
    QString id = QString::number(QDateTime::currentMSecsSinceEpoch()).left(LENGTH);
    id.reserve(LENGTH);
    QRandomGenerator* random = QRandomGenerator::global();
    while (id.size() < LENGTH)
        id += QLatin1Char(digits[random->bounded(16)]);
    return id;
}
