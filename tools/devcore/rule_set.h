#pragma once

#include <cstdint>
#include <string>

namespace devcore {

// The newest binary rule-set version the supported core (1.12) reads.
inline constexpr std::uint8_t kRuleSetVersion = 3;

// Compiles a rule set in the core's source form ({"version": N, "rules": [...]}, rules holding
// "domain", "domain_suffix", "domain_keyword", "domain_regex" and "ip_cidr") into the core's
// binary form: "SRS", a version byte, then the zlib-compressed rules. Answers false with the
// reason in `error`.
bool compileRuleSet(const std::string &sourceText, std::string &binary, std::string &error);

// Reads a binary rule set as the core does when it starts: the magic, a version it knows, and
// every rule. Answers the core's error text, empty when the file is sound.
std::string readRuleSet(const std::string &binary);

} // namespace devcore
