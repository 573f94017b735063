// torvel-devcore: a stand-in for the proxy core with the same command line, document checks,
// TUN interface and controller API, but no traffic. See README.md.
#include "config_check.h"
#include "rule_set.h"
#include "tun_device.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Held by logLine and fatal for one write and its flush, so that lines from different threads
// never mix on stderr.
std::mutex g_outputLock;
// Read by logLine without a lock. main sets it once from the checked document, before the
// controller thread starts.
bool g_timestamps = true;

// An unset variable and an empty one look the same to the callers: both give "".
std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// "+0000 2026-12-17 10:00:00 INFO message", like the real core writing to a pipe.
void logLine(const char *level, const std::string &message)
{
    // The whole line is built before the lock is taken, so the lock covers a single write. The
    // stamp is 26 characters for a four-digit year, well inside the 64-byte buffer.
    std::string line;
    if (g_timestamps) {
        char stamp[64];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%z %Y-%m-%d %H:%M:%S ", &local);
        line = stamp;
    }
    line += std::string(level) + " " + message + "\n";
    std::lock_guard lock(g_outputLock);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Ends the process with status 1 through _Exit, so no destructors or exit handlers run. Locals of
// main that are still alive, such as the adapter object when the controller cannot bind, are not
// destroyed. stderr is flushed by hand for the same reason.
[[noreturn]] void fatal(const std::string &message)
{
    {
        std::lock_guard lock(g_outputLock);
        std::fprintf(stderr, "FATAL[0000] %s\n", message.c_str());
        std::fflush(stderr);
    }
    std::_Exit(1);
}

// Cross-origin answers as the real controller gives them: every origin when the list is empty,
// otherwise only the listed ones; a browser reads nothing from an answer without the header.
void allowOrigin(const std::vector<std::string> &allowed, const httplib::Request &req, httplib::Response &res)
{
    const std::string origin = req.get_header_value("Origin");
    if (origin.empty())
        return;
    const bool listed = std::find(allowed.begin(), allowed.end(), origin) != allowed.end();
    // An unlisted origin is not refused here. The request goes on and is answered, but without the
    // headers.
    if (!allowed.empty() && !listed)
        return;
    // The header holds a single origin, so a non-empty list is answered by echoing the entry that
    // matched, not by sending the list.
    res.set_header("Access-Control-Allow-Origin", allowed.empty() ? "*" : origin);
    res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization");
}

int usage()
{
    std::fprintf(stderr, "Usage: sing-box run|check -c <config.json>\n"
                         "       sing-box rule-set compile [--output <file.srs>] <source.json>\n");
    return 1;
}

// `rule-set compile [--output|-o FILE] SOURCE`, as the real core's command: the output defaults
// to the source path with ".json" replaced by ".srs".
int runRuleSetCompile(int argc, char **argv)
{
    std::string source, output;
    // Arguments 0 to 2 are the program, "rule-set" and "compile". When several source paths are
    // given, the last one wins.
    for (int n = 3; n < argc; ++n) {
        const std::string arg = argv[n];
        if ((arg == "--output" || arg == "-o") && n + 1 < argc)
            output = argv[++n];
        else
            source = arg;
    }
    if (source.empty())
        return usage();
    // "rules.json" becomes "rules.srs" and "rules" also becomes "rules.srs". A file named just
    // ".json" fails the length test and becomes ".json.srs".
    if (output.empty())
        output = (source.size() > 5 && source.compare(source.size() - 5, 5, ".json") == 0
                      ? source.substr(0, source.size() - 5) : source) + ".srs";
    std::ifstream in(source, std::ios::binary);
    if (!in)
        fatal("open " + source + ": no such file or directory");
    std::stringstream text;
    text << in.rdbuf();
    std::string binary, error;
    if (!devcore::compileRuleSet(text.str(), binary, error))
        fatal("decode rule-set " + source + ": " + error);
    // Opened only after the compile has succeeded, because opening truncates: a bad source leaves
    // an earlier output file as it was.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(binary.data(), static_cast<std::streamsize>(binary.size()));
    // Closed before the test, since buffered bytes may reach the disk only now and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out)
        fatal("write " + output + ": failed");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Taken first, as both the reported start time and the DEVCORE_EXIT_AFTER_MS deadline count
    // from here, document checks included.
    const auto started = Clock::now();
    std::string configPath;
    if (argc >= 2 && std::string(argv[1]) == "version") {
        std::printf("sing-box version 1.12.0 (torvel-devcore)\n");
        return 0;
    }
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "rule-set" && argc >= 3 && std::string(argv[2]) == "compile")
        return runRuleSetCompile(argc, argv);
    if (command != "run" && command != "check")
        return usage();
    // The bound leaves out a "-c" with nothing after it, so the path stays empty and usage is
    // printed. With several "-c" options the last wins.
    for (int n = 2; n + 1 < argc; ++n) {
        if (std::string(argv[n]) == "-c")
            configPath = argv[n + 1];
    }
    if (configPath.empty())
        return usage();

    // Signals are taken synchronously by the main thread; every other thread has them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Must come before the controller thread is created, because a thread inherits its creator's
    // mask. A signal that arrives during setup stays pending until sigtimedwait collects it in the
    // loop below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Without this, a write to a connection or log pipe whose reader has gone would kill the
    // process instead of returning an error.
    std::signal(SIGPIPE, SIG_IGN);

    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    const devcore::CheckResult check = devcore::checkConfig(configPath, cwd);
    // Set before the first log line, so that the notes and a logger error already follow the
    // document's setting.
    g_timestamps = check.setup.timestamp;
    for (const devcore::LogNote &note : check.notes)
        logLine(note.level.c_str(), note.message);
    if (!check.ok && check.fromLogger) {
        logLine("FATAL", check.error);
        return 1;
    }
    if (!check.ok)
        fatal(check.error);
    // A check ends here, before an adapter is created or a port is opened.
    if (command == "check")
        return 0;
    const devcore::CoreSetup &setup = check.setup;

    const std::string exitAfter = env("DEVCORE_EXIT_AFTER_MS");
    // Unset means 1. Text that is not a number becomes 0 through atoi.
    const int exitCode = env("DEVCORE_EXIT_CODE").empty() ? 1 : std::atoi(env("DEVCORE_EXIT_CODE").c_str());
    const bool ignoreTerm = env("DEVCORE_IGNORE_SIGTERM") == "1";
    const std::string adapterOnly = env("DEVCORE_ADAPTER_ONLY");
    // Unset gives 0, which the handler below takes as no forced status.
    const int forcedStatus = std::atoi(env("DEVCORE_CONTROLLER_STATUS").c_str());

    std::unique_ptr<devcore::TunDevice> tun;
    const std::string tunPrefix = "start service: start inbound/tun[tun-in]: configure tun interface: ";
    // Simulates a system where one name alone can be created: with the variable at "tun0", a
    // document asking for "tun1" fails here, before the device is tried.
    if (!adapterOnly.empty() && setup.interfaceName != adapterOnly)
        fatal(tunPrefix + "cannot create a device named " + setup.interfaceName + " (DEVCORE_ADAPTER_ONLY)");
    if (env("DEVCORE_NO_ADAPTER") == "1") {
        logLine("WARN", "inbound/tun[tun-in]: adapter not created (DEVCORE_NO_ADAPTER)");
    } else {
        std::string error;
        tun = devcore::TunDevice::create(setup.interfaceName, setup.addresses, setup.mtu, error);
        if (!tun)
            fatal(tunPrefix + error);
        logLine("INFO", "inbound/tun[tun-in]: started at " + tun->name());
    }
    if (setup.autoRoute)
        logLine("WARN", "inbound/tun[tun-in]: auto_route ignored: the stand-in core adds no routes");
    // Used by /connections to read the counters. Without an adapter they are looked up under the
    // document's name.
    const std::string interfaceName = tun ? tun->name() : setup.interfaceName;

    // Controller API: opened last, after the adapter.
    httplib::Server api;
    // Stays empty when the document sets no controller, which is why shutdown tests joinable()
    // before it joins.
    std::thread apiThread;
    if (!setup.controller.empty()) {
        // Runs ahead of every route, and the order matters. Origin headers come first so that a
        // browser can also read the error answers. OPTIONS is answered before the secret is
        // checked, because a preflight request carries no Authorization header. A forced status
        // then overrides even the secret check. The captured locals outlive the server thread,
        // which is joined before main returns.
        api.set_pre_routing_handler([&](const httplib::Request &req, httplib::Response &res) {
            allowOrigin(setup.allowedOrigins, req, res);
            if (req.method == "OPTIONS") {
                res.status = 204;
                return httplib::Server::HandlerResponse::Handled;
            }
            if (forcedStatus > 0) {
                res.status = forcedStatus;
                res.set_content(R"({"message":"devcore forced status"})", "application/json");
                return httplib::Server::HandlerResponse::Handled;
            }
            // An empty secret turns this check off. Otherwise the whole header must match,
            // including the "Bearer " prefix.
            if (!setup.secret.empty() && req.get_header_value("Authorization") != "Bearer " + setup.secret) {
                res.status = 401;
                res.set_content(R"({"message":"Unauthorized"})", "application/json");
                return httplib::Server::HandlerResponse::Handled;
            }
            // Lets the library go on to the routes below.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        api.Get("/", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"hello":"clash"})", "application/json");
        });
        api.Get("/version", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"J({"meta":false,"premium":true,"version":"sing-box 1.12.0 (torvel-devcore)"})J",
                            "application/json");
        });
        api.Get("/connections", [&](const httplib::Request &, httplib::Response &res) {
            // Read afresh for each request, so the totals follow the interface. Received bytes are
            // reported as download and sent bytes as upload.
            const devcore::Counters c = devcore::readCounters(interfaceName);
            nlohmann::ordered_json body;
            body["connections"] = nlohmann::ordered_json::array();
            body["downloadTotal"] = c.rxBytes;
            body["memory"] = 0;
            body["uploadTotal"] = c.txBytes;
            res.set_content(body.dump(), "application/json");
        });
        const auto colon = setup.controller.rfind(':');
        const std::string host = colon == std::string::npos ? "127.0.0.1" : setup.controller.substr(0, colon);
        const int port = colon == std::string::npos ? 0 : std::atoi(setup.controller.c_str() + colon + 1);
        // Bound on the main thread, so that a failure ends the process before the "started" line
        // is logged. A bad port and any bind failure share this message.
        if (port <= 0 || !api.bind_to_port(host, port))
            fatal("start service: finish-start clash server: external controller listen error: listen tcp "
                  + setup.controller + ": bind: address already in use");
        // listen_after_bind blocks until stop() is called, so it needs its own thread.
        apiThread = std::thread([&api] { api.listen_after_bind(); });
        logLine("INFO", "clash-api: restful api listening at " + setup.controller);
    }

    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    char startedText[64];
    std::snprintf(startedText, sizeof startedText, "sing-box started (%.2fs)", seconds);
    logLine("INFO", startedText);

    // Without the variable the deadline is the largest time point, so the loop ends on a signal
    // alone.
    const auto deadline = exitAfter.empty() ? Clock::time_point::max()
                                            : started + std::chrono::milliseconds(std::atoll(exitAfter.c_str()));
    int code = 0;
    for (;;) {
        // Waits at most 100 ms for a signal, so the deadline is tested about ten times a second. A
        // timeout returns -1, which matches neither signal and falls through to that test.
        timespec wait{0, 100 * 1000 * 1000};
        const int sig = sigtimedwait(&signals, nullptr, &wait);
        // SIGINT is not covered, so it still closes a process that ignores SIGTERM.
        if (sig == SIGTERM && ignoreTerm) {
            logLine("WARN", "received terminated, ignored (DEVCORE_IGNORE_SIGTERM)");
            continue;
        }
        if (sig == SIGTERM || sig == SIGINT) {
            logLine("INFO", "sing-box closing");
            break;
        }
        if (Clock::now() >= deadline) {
            logLine("ERROR", "exiting with code " + std::to_string(exitCode) + " (DEVCORE_EXIT_AFTER_MS)");
            code = exitCode;
            break;
        }
    }
    // stop() makes listen_after_bind return, and the join must follow it. Destroying a thread that
    // is still joinable would terminate the process.
    api.stop();
    if (apiThread.joinable())
        apiThread.join();
    // The device is released before "closed" is logged, so a reader of the log sees that line
    // after the release.
    tun.reset();
    if (code == 0)
        logLine("INFO", "sing-box closed");
    return code;
}
