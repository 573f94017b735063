#pragma once

#include <string>
#include <vector>

namespace devcore {

// What the core needs from a valid document to run.
struct CoreSetup {
    std::string interfaceName;
    std::vector<std::string> addresses;   // prefixes, e.g. "172.19.0.1/30"
    int mtu = 9000;
    bool autoRoute = false;
    std::string controller;               // host:port, empty: no controller API
    std::string secret;
    std::vector<std::string> allowedOrigins;   // browser origins the controller answers; empty: all
    bool timestamp = true;
};

struct CheckResult {
    bool ok = false;
    std::string error;   // the core's message with its phase prefix ("decode config at ...: ...")
    CoreSetup setup;
};

// Reads and checks the document as the real core does up to the moment it creates the adapter.
// Relative rule-set paths are resolved against `workDir`.
CheckResult checkConfig(const std::string &path, const std::string &workDir);

} // namespace devcore
