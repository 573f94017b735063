#include "options.h"

#include <arpa/inet.h>

#include <charconv>

namespace torvel::devservice {

namespace {

bool parseInt(const std::string &text, int &out, int min, int max)
{
    int v = 0;
    const auto *end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

std::string usageText()
{
    return "usage: torvel-devservice --listen HOST:PORT --db FILE [--seed demo] [--access-ttl SECONDS]\n"
           "                         [--refresh-ttl SECONDS] [--order-ttl SECONDS] [--config FILE]\n"
           "                         [--nodes FILE] [--public-url URL] [--faults] [--hostile-text]\n"
           "                         [--allow-remote]\n"
           "PORT 0 lets the system choose; the chosen address is printed as \"LISTENING HOST:PORT\" on stdout.\n";
}

bool isLoopbackHost(const std::string &host)
{
    if (host == "localhost" || host == "::1")
        return true;
    in_addr addr {};
    if (inet_pton(AF_INET, host.c_str(), &addr) != 1)
        return false;
    return (ntohl(addr.s_addr) >> 24) == 127;
}

std::optional<Options> parseOptions(int argc, char **argv, std::string &error)
{
    Options o;
    bool haveDb = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string &out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--listen") {
            if (!value(v))
                return std::nullopt;
            const auto colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0) {
                error = "--listen expects HOST:PORT";
                return std::nullopt;
            }
            std::string host = v.substr(0, colon);
            if (host.size() > 2 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
            o.listenHost = host;
            if (!parseInt(v.substr(colon + 1), o.listenPort, 0, 65535)) {
                error = "--listen: bad port";
                return std::nullopt;
            }
        } else if (arg == "--db") {
            if (!value(o.dbPath))
                return std::nullopt;
            haveDb = true;
        } else if (arg == "--seed") {
            if (!value(o.seed))
                return std::nullopt;
            if (o.seed != "demo") {
                error = "--seed: only \"demo\" is known";
                return std::nullopt;
            }
        } else if (arg == "--access-ttl" || arg == "--refresh-ttl" || arg == "--order-ttl") {
            if (!value(v))
                return std::nullopt;
            int &target = arg == "--access-ttl" ? o.accessTtlSeconds
                : arg == "--refresh-ttl"        ? o.refreshTtlSeconds
                                                : o.orderTtlSeconds;
            if (!parseInt(v, target, 1, 365 * 24 * 3600)) {
                error = arg + ": expects a number of seconds";
                return std::nullopt;
            }
        } else if (arg == "--config") {
            if (!value(o.configFile))
                return std::nullopt;
        } else if (arg == "--nodes") {
            if (!value(o.nodesFile))
                return std::nullopt;
        } else if (arg == "--public-url") {
            if (!value(o.publicUrl))
                return std::nullopt;
            while (!o.publicUrl.empty() && o.publicUrl.back() == '/')
                o.publicUrl.pop_back();
        } else if (arg == "--faults") {
            o.faults = true;
        } else if (arg == "--hostile-text") {
            o.hostileText = true;
        } else if (arg == "--allow-remote") {
            o.allowRemote = true;
        } else if (arg == "--help" || arg == "-h") {
            error.clear();
            return std::nullopt;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (!haveDb || o.dbPath.empty()) {
        error = "--db FILE is required";
        return std::nullopt;
    }
    if (!o.allowRemote && !isLoopbackHost(o.listenHost)) {
        error = "refusing to listen on " + o.listenHost + ": not a loopback address (add --allow-remote to insist)";
        return std::nullopt;
    }
    return o;
}

} // namespace torvel::devservice
