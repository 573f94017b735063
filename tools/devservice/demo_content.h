#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace torvel::devservice {

using Json = nlohmann::ordered_json;

// The built-in configuration document. "${BASE_URL}" in any text is replaced by the service's
// own base URL when it is served (the same holds for a --config file).
const char *demoConfigText();

// The built-in node list: code, name, region, description, protocols, load, rtt_ms, plus the
// service-side member "closed" (its port refuses connections). host/port are filled in at start.
Json demoNodes();

// The page behind texts.terms_url ("terms") or texts.privacy_url ("privacy"): a complete HTML
// document, or empty for any other name.
std::string legalPage(const std::string &name);

// Replaces every "${BASE_URL}" inside the texts of a JSON value.
void substituteBaseUrl(Json &value, const std::string &baseUrl);

} // namespace torvel::devservice
