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

// A line the core logs through its own logger while it reads the document.
struct LogNote {
    std::string level;   // "WARN", "ERROR"
    std::string message;
};

struct CheckResult {
    bool ok = false;
    std::string error;   // the core's message with its phase prefix ("decode config at ...: ...")
    // The error comes from the core's logger (deprecation stops), not from its command line:
    // it is logged as a "FATAL" line in the document's log format instead of "FATAL[0000] ...".
    bool fromLogger = false;
    std::vector<LogNote> notes;
    CoreSetup setup;
};

// Reads and checks the document as the real core does up to the moment it creates the adapter.
// Relative rule-set paths are resolved against `workDir`.
CheckResult checkConfig(const std::string &path, const std::string &workDir);

} // namespace devcore
