#include "core/vpn/wireguard_keys.h"

#include <QByteArray>

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace torvel {

namespace {

void ensureSodium()
{
    // sodium_init is idempotent and thread-safe; a negative answer means no usable random source.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

QString toBase64(const unsigned char *bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), crypto_scalarmult_BYTES).toBase64());
}

} // namespace

WireguardKeyPair generateWireguardKeyPair()
{
    ensureSodium();
    std::array<unsigned char, crypto_scalarmult_SCALARBYTES> secret{};
    std::array<unsigned char, crypto_scalarmult_BYTES> pub{};
    randombytes_buf(secret.data(), secret.size());
    secret[0] &= 248;
    secret[31] &= 127;
    secret[31] |= 64;
    if (crypto_scalarmult_base(pub.data(), secret.data()) != 0)
        throw std::runtime_error("X25519 public key derivation failed");
    WireguardKeyPair pair{toBase64(secret.data()), toBase64(pub.data())};
    sodium_memzero(secret.data(), secret.size());
    return pair;
}

QString wireguardPublicKey(const QString &privateKeyBase64)
{
    ensureSodium();
    const auto decoded = QByteArray::fromBase64Encoding(privateKeyBase64.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_scalarmult_SCALARBYTES)
        return {};
    std::array<unsigned char, crypto_scalarmult_BYTES> pub{};
    if (crypto_scalarmult_base(pub.data(), reinterpret_cast<const unsigned char *>(decoded.decoded.constData())) != 0)
        return {};
    return toBase64(pub.data());
}

} // namespace torvel
