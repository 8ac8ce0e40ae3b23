#include "protocol/util/Guid.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <array>
#include <charconv>

namespace {

// Each thread draws from a generator of its own, seeded once from the
// system's entropy: no lock and no system call per identifier.
QRandomGenerator& generator()
{
    thread_local QRandomGenerator random = [] {
        std::array<quint32, 16> seed;
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        return QRandomGenerator(seed.data(), qsizetype(seed.size()));
    }();
    return random;
}

} // namespace

Guid::Guid() : m_id(GetGuid()) {}

QString Guid::GetGuid()
{
    static const char digits[] = "0123456789abcdef";
    char text[LENGTH + 24];
    char* end = std::to_chars(text, text + sizeof text, QDateTime::currentMSecsSinceEpoch()).ptr;
    if (end > text + LENGTH)
        end = text + LENGTH;
    // Sixteen uniform hexadecimal digits per 64-bit draw.
    QRandomGenerator& random = generator();
    while (end < text + LENGTH) {
        quint64 bits = random.generate64();
        for (int i = 0; i < 16 && end < text + LENGTH; ++i, bits >>= 4)
            *end++ = digits[bits & 0xf];
    }
    return QString::fromLatin1(text, LENGTH);
}
