#pragma once

#include "db.h"
#include "demo_content.h"
#include "faults.h"
#include "hostile_text.h"
#include "node_listeners.h"
#include "options.h"

#include <httplib.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvel::devservice {

// A refusal that becomes a failure envelope: {code, message} with an HTTP status.
struct ApiError {
    int status;
    int code;
    std::string message;
};

struct Caller {
    std::int64_t userId = 0;
    std::string email;
    std::string deviceId;
};

// The configuration document as served: parsed, with its body and strong entity tag.
struct ConfigSnapshot {
    Json document;
    std::string body;
    std::string etag;
};

struct Node {
    Json info; // exactly what /v1/nodes lists
    std::string code;
    std::vector<std::string> protocols;
};

class Service {
public:
    explicit Service(Options options);
    ~Service();

    // Binds the HTTP port (and the node ports); returns the bound port. Throws on failure.
    int bind();
    // Serves until stop() is called from another thread.
    void run();
    bool waitUntilRunning();
    void stop();
    std::string baseUrl() const { return _baseUrl; }

private:
    using Handler = std::function<Json(const httplib::Request &, const Caller &)>;

    // Route registration: every JSON route runs under the database lock with the envelope,
    // fault and authorisation handling in one place.
    void jsonRoute(const std::string &method, const std::string &pattern, bool auth, Handler handler);
    void plainRoute(const std::string &method, const std::string &pattern,
                    std::function<void(const httplib::Request &, httplib::Response &)> handler);
    bool applyFault(const httplib::Request &req, httplib::Response &res);
    void registerRoutes();
    void registerAdminRoutes();
    void registerBeaconRoutes();

    Caller authenticate(const httplib::Request &req, bool touch = true);
    std::optional<Caller> optionalCaller(const httplib::Request &req);

    void createSchema();
    void seedDemo();
    void loadNodes();
    std::shared_ptr<const ConfigSnapshot> config();

    // Account and session
    Json registerAccount(const httplib::Request &req);
    Json login(const httplib::Request &req);
    Json refresh(const httplib::Request &req);
    Json logout(const httplib::Request &req);
    Json me(const Caller &c);
    Json listDevices(const Caller &c);
    Json revokeDevice(const Caller &c, const std::string &deviceId);
    Json syncDevice(const httplib::Request &req, const Caller &c);
    Json issueTokens(std::int64_t userId, const std::string &deviceId);
    void revokeDeviceTokens(std::int64_t userId, const std::string &deviceId);

    // Subscription helpers
    struct Subscription {
        std::string planCode, planName;
        std::int64_t deviceLimit = 0, quotaBytes = 0, usedBytes = 0, expiresAt = 0;
    };
    std::optional<Subscription> subscription(std::int64_t userId);
    void extendSubscription(std::int64_t userId, std::int64_t seconds, const std::string &planCode,
                            const std::string &planName, std::int64_t deviceLimit, std::int64_t quotaBytes);
    std::int64_t activeDeviceCount(std::int64_t userId);
    std::int64_t deviceLimit(std::int64_t userId);

    // Tunnel
    Json listNodes();
    Json connect(const httplib::Request &req, const Caller &c);
    Json disconnect(const httplib::Request &req, const Caller &c);

    // Commerce
    Json createOrder(const httplib::Request &req, const Caller &c);
    Json listOrders(const Caller &c);
    Json getOrder(const Caller &c, const std::string &orderNo);
    Json orderJson(const Row &r);
    void closeStaleOrders();
    void cashierPage(const httplib::Request &req, httplib::Response &res, const std::string &action);
    Json listTickets(const Caller &c);
    Json createTicket(const httplib::Request &req, const Caller &c);
    Json referral(const Caller &c);
    Json bindReferral(const httplib::Request &req, const Caller &c);
    std::string newReferralCode();

    Options _options;
    std::string _baseUrl;
    int _port = 0;
    httplib::Server _server;
    std::mutex _dbMutex;
    std::unique_ptr<Db> _db;
    std::vector<Node> _nodes;
    NodeListeners _nodeListeners;
    FaultTable _faults;
    HostileText _hostileText;

    std::mutex _configMutex;
    std::shared_ptr<const ConfigSnapshot> _config;
    std::time_t _configMtime = 0;

    // Failed sign-ins per e-mail (times), for the 429 answer; guarded by _dbMutex.
    std::unordered_map<std::string, std::vector<std::int64_t>> _loginFailures;
};

std::int64_t nowSeconds();
std::string utcTime(std::int64_t seconds, const char *strftimeFormat);
std::string isoTime(std::int64_t seconds); // 2026-12-17T08:05:09Z
// "TV" + UTC creation time (yyyyMMddHHmmss) + six random digits.
std::string orderNumber(std::int64_t created);

} // namespace torvel::devservice
