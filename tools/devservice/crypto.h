#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvel::devservice {

// Password hashes are stored as "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>" so the
// iteration count can be raised later without invalidating stored accounts.
std::string hashPassword(std::string_view password, int iterations = 100000);
bool verifyPassword(std::string_view password, std::string_view stored);

std::string randomBytes(std::size_t n);
std::string randomToken(std::string_view prefix); // prefix + 43 URL-safe characters
std::string randomDigits(std::size_t n);
std::string randomCode(std::size_t n); // upper-case letters and digits without look-alikes

// Tokens are kept only as their SHA-256 so a copied database does not hand out sessions.
std::string sha256Hex(std::string_view data);
std::string sha256(std::string_view data);

std::string base64(std::string_view bytes);
std::string base64UrlNoPad(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// Stable identifiers derived from a seed (demo keys, per-user credentials).
std::string uuidFrom(std::string_view seed);
std::string hexEncode(std::string_view bytes);

} // namespace torvel::devservice
