/*
 * Converts through quint32, so that negatives and overflowing digits wrap modulo 2^32.
 */
#include "mapcore/exchange/BinaryUtil.h"

QString BinaryUtil::convertToBinary(qint32 value)
{
    // 5 gives 29 zeros then "101"; -1 gives 32 ones.
    return QString::number(static_cast<quint32>(value), 2).rightJustified(32, u'0');
}

qint32 BinaryUtil::convertToDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    quint32 bits = 0;
    for (; i < text.size() && (text[i] == u'0' || text[i] == u'1'); ++i)
        bits = (bits << 1) | (text[i] == u'1' ? 1u : 0u);
    // Unsigned negation: "-101" collects 5 and ends as -5.
    if (negative)
        bits = 0u - bits;
    return static_cast<qint32>(bits);
}
