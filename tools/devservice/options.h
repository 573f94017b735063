#pragma once

#include <optional>
#include <string>

namespace torvel::devservice {

struct Options {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8787;
    std::string dbPath;
    std::string seed;              // "" or "demo"
    int accessTtlSeconds = 3600;
    int refreshTtlSeconds = 30 * 24 * 3600;
    int orderTtlSeconds = 30 * 60; // unpaid orders close after this
    std::string configFile;
    std::string nodesFile;
    std::string publicUrl;         // base URL written into pay links and images; default from --listen
    bool faults = false;
    bool hostileText = false;      // every text carries markup pointing at /beacon (see hostile_text.h)
    bool allowRemote = false;
};

// Parses the command line; on a usage error returns nothing and fills `error`.
std::optional<Options> parseOptions(int argc, char **argv, std::string &error);
std::string usageText();
bool isLoopbackHost(const std::string &host);

} // namespace torvel::devservice
