/*
 * Encrypts a text by modular exponentiation with OpenSSL big numbers: fromHex reads the modulus,
 * the text bytes become one number, and the result comes back as lowercase hex. A null QString
 * means failure, with a trace line written.
 */
#include "protocol/net/RSAUtil.h"

#include "protocol/log/TraceLogger.h"

#include <QByteArray>

#include <openssl/bn.h>

#include <memory>

namespace {

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct CtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Room the server's scheme keeps in front of the text.
constexpr int kReservedBytes = 11;

Bn fromHex(const QString& hex)
{
    const QByteArray digits = hex.trimmed().toLatin1();
    BIGNUM* bn = nullptr;
    // BN_hex2bn returns how many digits it read, so "12xz" gives 2 against a size of 4 and yields
    // zero instead of half a number.
    if (digits.isEmpty() || BN_hex2bn(&bn, digits.constData()) != digits.size()) {
        BN_free(bn);
        return Bn(BN_new());
    }
    return Bn(bn);
}

} // namespace

QString RSAUtil::RSAEncrypt(const QString& text, const QString& modulusHex, const QString& exponentHex)
{
    const Bn n = fromHex(modulusHex);
    const quint32 exponent = quint32(exponentHex.trimmed().toULongLong(nullptr, 16));

    // The modulus length in whole bytes: 1024 bits give 128, so at most 117 characters fit. A zero
    // modulus gives 0 and is refused just below.
    const int k = (BN_num_bits(n.get()) + 7) / 8;
    if (k < text.length() + kReservedBytes) {
        TraceLogger::write(QStringLiteral("Message too long for RSA"));
        return QString();
    }

    QByteArray block(k, '\0');
    const qsizetype offset = k - text.length();
    for (qsizetype i = 0; i < text.length(); ++i)
        block[offset + i] = char(text.at(i).unicode() & 0xff);

    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    const Bn m(BN_bin2bn(reinterpret_cast<const unsigned char*>(block.constData()), int(block.size()), nullptr));
    const Bn e(BN_new());
    const Bn c(BN_new());
    if (!ctx || !m || !e || !c || !BN_set_word(e.get(), exponent)
        || !BN_mod_exp(c.get(), m.get(), e.get(), n.get(), ctx.get())) {
        TraceLogger::write(QStringLiteral("RSA encryption failed"));
        return QString();
    }

    char* hex = BN_bn2hex(c.get());
    QString result = QString::fromLatin1(hex).toLower();
    // OpenSSL allocated this buffer, so its own free function must release it.
    OPENSSL_free(hex);
    if (result.size() % 2 == 1)
        result.prepend(QLatin1Char('0'));
    return result;
}
