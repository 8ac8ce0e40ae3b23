#pragma once

#include <QString>

// Password encryption for the RSA login, in the server's own scheme: one
// unpadded block (the text right-aligned in zero bytes) raised to the public
// exponent. The server decrypts exactly this form, so no padding is added.
class RSAUtil {
public:
    // Lower-case hexadecimal cipher of even length, or a null text (and a
    // console line) when the key is too short for the text.
    static QString RSAEncrypt(const QString& text, const QString& modulusHex, const QString& exponentHex);
};
