#pragma once

#include <QString>

namespace torvel {

// An X25519 key pair in WireGuard's text form: standard Base64 with padding of the 32 key bytes.
struct WireguardKeyPair {
    QString privateKey;
    QString publicKey;
};

// A fresh key pair from libsodium's secure random source. The private key is clamped the way
// `wg genkey` stores it, so other WireGuard tools accept the text unchanged.
WireguardKeyPair generateWireguardKeyPair();

// The public key for a Base64 private key; empty when the text is not 32 Base64 bytes.
QString wireguardPublicKey(const QString &privateKeyBase64);

} // namespace torvel
