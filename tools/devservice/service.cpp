#include "service.h"

#include "crypto.h"
#include "http_util.h"
#include "images.h"
#include "streamed_answer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace torvel::devservice {

namespace {
// Shifted only through the admin endpoint (with --faults), so tests can reach expiry dates.
std::atomic<std::int64_t> g_clockOffset {0};
} // namespace

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()
        + g_clockOffset.load();
}

std::string utcTime(std::int64_t seconds, const char *format)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

std::string isoTime(std::int64_t seconds)
{
    return utcTime(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

namespace {

thread_local std::chrono::steady_clock::time_point t_requestStart;

void logLine(const std::string &line)
{
    // One write per line so lines from the worker threads do not interleave.
    const std::string out = line + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

int portOf(const sockaddr_storage &a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
    return -1;
}

// Shuts down the accepted connections whose local port is `localPort` (and, when given, whose
// peer port is `remotePort`). cpp-httplib does not hand out its sockets, so they are found by
// their endpoints.
void shutdownConnections(int localPort, int remotePort, bool reset)
{
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_storage local {}, peer {};
        socklen_t llen = sizeof local, plen = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &llen) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &plen) != 0)
            continue;
        if (portOf(local) != localPort || (remotePort >= 0 && portOf(peer) != remotePort))
            continue;
        if (reset) {
            linger lg {1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        }
        ::shutdown(fd, SHUT_RDWR);
    }
}

// The client sees the connection closed before any byte of an answer.
void dropConnection(const httplib::Request &req)
{
    shutdownConnections(req.local_port, req.remote_port, true);
}

const char *kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  referral_code TEXT NOT NULL UNIQUE,
  invited_by INTEGER REFERENCES users(id),
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS subscriptions (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  plan_code TEXT NOT NULL,
  plan_name TEXT NOT NULL,
  device_limit INTEGER NOT NULL,
  quota_bytes INTEGER NOT NULL DEFAULT 0,
  used_bytes INTEGER NOT NULL DEFAULT 0,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS devices (
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  platform TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, device_id)
);
CREATE TABLE IF NOT EXISTS access_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS orders (
  order_no TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  plan_code TEXT NOT NULL,
  plan_name TEXT NOT NULL,
  duration_days INTEGER NOT NULL,
  device_limit INTEGER NOT NULL,
  quota_bytes INTEGER NOT NULL,
  amount_cents INTEGER NOT NULL,
  channel_code TEXT NOT NULL,
  channel TEXT NOT NULL,
  status INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  paid_at INTEGER
);
CREATE TABLE IF NOT EXISTS tickets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  category TEXT NOT NULL,
  status INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  node_code TEXT NOT NULL,
  protocol TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, device_id)
);
CREATE TABLE IF NOT EXISTS wg_peers (
  pubkey TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  address TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS orders_by_user ON orders(user_id, created_at);
CREATE INDEX IF NOT EXISTS tickets_by_user ON tickets(user_id, created_at);
)SQL";

} // namespace

Service::Service(Options options) : _options(std::move(options))
{
    _db = std::make_unique<Db>(_options.dbPath);
    createSchema();
    // Parse the configuration now so a broken --config file stops the start with a message.
    config();
}

Service::~Service()
{
    stop();
}

void Service::createSchema()
{
    _db->script(kSchema);
    // Ticket numbers start at 1001, as on the real desk.
    if (!_db->queryInt("SELECT seq FROM sqlite_sequence WHERE name = 'tickets'"))
        _db->exec("INSERT INTO sqlite_sequence(name, seq) VALUES ('tickets', 1000)");
}

int Service::bind()
{
    _server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    _server.set_payload_max_length(64 * 1024);
    _server.set_keep_alive_timeout(5);
    _server.set_read_timeout(10);

    int port = _options.listenPort;
    if (port == 0) {
        port = _server.bind_to_any_port(_options.listenHost);
        if (port <= 0)
            throw std::runtime_error("cannot bind " + _options.listenHost);
    } else if (!_server.bind_to_port(_options.listenHost, port)) {
        throw std::runtime_error("cannot bind " + _options.listenHost + ":" + std::to_string(port)
                                 + " (is another service running there?)");
    }
    _port = port;
    const std::string hostPart = _options.listenHost.find(':') != std::string::npos ? "[" + _options.listenHost + "]"
                                                                                     : _options.listenHost;
    _baseUrl = !_options.publicUrl.empty() ? _options.publicUrl : "http://" + hostPart + ":" + std::to_string(port);
    {
        std::lock_guard lk(_configMutex);
        _config.reset(); // re-render with the real base URL
    }
    config();

    loadNodes();
    if (_options.seed == "demo")
        seedDemo();
    registerRoutes();
    if (_options.faults)
        registerAdminRoutes();
    if (_options.hostileText)
        registerBeaconRoutes();
    _nodeListeners.start();
    return port;
}

void Service::run()
{
    _server.listen_after_bind();
}

bool Service::waitUntilRunning()
{
    for (int i = 0; i < 5000; ++i) {
        if (_server.is_running())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void Service::stop()
{
    _faults.wakeAll();
    if (_server.is_running()) {
        _server.stop();
        // Idle keep-alive connections would otherwise hold the workers for their whole timeout.
        if (_port > 0)
            shutdownConnections(_port, -1, false);
    }
    _nodeListeners.stop();
}

// ---------------------------------------------------------------------------------------------
// Routing infrastructure

bool Service::applyFault(const httplib::Request &req, httplib::Response &res)
{
    if (!_options.faults)
        return false;
    const auto fault = _faults.take(req.method, req.path);
    if (!fault)
        return false;
    if (fault->delayMs > 0 && !_faults.sleep(fault->delayMs)) {
        writeEnvelope(res, 503, 50300, "服务正在停止", nullptr);
        return true;
    }
    res.set_header("X-Torvel-Fault", "1");
    if (fault->drop) {
        dropConnection(req);
        res.status = 599; // never reaches the client; marks the log line
        return true;
    }
    if (fault->streamBytes > 0) {
        res.status = fault->status;
        streamNodeList(res, fault->streamBytes, fault->declareLength);
        return true;
    }
    if (fault->status != 0) {
        res.status = fault->status;
        res.set_content(fault->body, fault->contentType);
        return true;
    }
    return false; // delay only: carry on normally
}

void Service::jsonRoute(const std::string &method, const std::string &pattern, bool auth, Handler handler)
{
    auto wrapped = [this, auth, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (applyFault(req, res))
            return;
        std::lock_guard lk(_dbMutex);
        try {
            Caller caller;
            if (auth)
                caller = authenticate(req);
            Json data = handler(req, caller);
            if (_options.hostileText)
                HostileText::rewrite(data, _baseUrl);
            writeEnvelope(res, 200, 0, "ok", &data);
        } catch (const ApiError &e) {
            writeEnvelope(res, e.status, e.code,
                          _options.hostileText ? HostileText::wrap(e.message, "message", _baseUrl) : e.message, nullptr);
        } catch (const std::exception &e) {
            logLine(std::string("[devservice] internal error on ") + req.method + " " + req.path + ": " + e.what());
            writeEnvelope(res, 500, 50000, "服务器内部错误，请稍后重试", nullptr);
        }
    };
    if (method == "GET")
        _server.Get(pattern, wrapped);
    else if (method == "POST")
        _server.Post(pattern, wrapped);
    else if (method == "DELETE")
        _server.Delete(pattern, wrapped);
}

void Service::plainRoute(const std::string &method, const std::string &pattern,
                         std::function<void(const httplib::Request &, httplib::Response &)> handler)
{
    auto wrapped = [this, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (applyFault(req, res))
            return;
        try {
            handler(req, res);
        } catch (const std::exception &e) {
            logLine(std::string("[devservice] internal error on ") + req.method + " " + req.path + ": " + e.what());
            res.status = 500;
            res.set_content("服务器内部错误", "text/plain; charset=utf-8");
        }
    };
    if (method == "GET")
        _server.Get(pattern, wrapped);
    else
        _server.Post(pattern, wrapped);
}

Caller Service::authenticate(const httplib::Request &req, bool touch)
{
    const std::string header = req.get_header_value("Authorization");
    if (header.empty())
        throw ApiError {401, 40100, "缺少访问令牌，请先登录"};
    if (header.rfind("Bearer ", 0) != 0 || trimmed(header.substr(7)).empty())
        throw ApiError {401, 40101, "访问令牌格式不正确，请重新登录"};
    const std::string token = trimmed(header.substr(7));
    Caller c;
    bool found = false;
    std::int64_t expires = 0;
    _db->query("SELECT t.user_id, t.device_id, t.expires_at, u.email FROM access_tokens t JOIN users u ON u.id = t.user_id "
               "JOIN devices d ON d.user_id = t.user_id AND d.device_id = t.device_id "
               "WHERE t.token_hash = ? AND d.revoked = 0",
               {sha256Hex(token)}, [&](const Row &r) {
                   found = true;
                   c.userId = r.integer(0);
                   c.deviceId = r.text(1);
                   expires = r.integer(2);
                   c.email = r.text(3);
               });
    if (!found)
        throw ApiError {401, 40102, "访问令牌无效，请重新登录"};
    if (expires <= nowSeconds())
        throw ApiError {401, 40103, "访问令牌已过期"};
    if (touch)
        _db->exec("UPDATE devices SET last_seen = ? WHERE user_id = ? AND device_id = ?", {nowSeconds(), c.userId, c.deviceId});
    return c;
}

std::optional<Caller> Service::optionalCaller(const httplib::Request &req)
{
    if (!req.has_header("Authorization"))
        return std::nullopt;
    try {
        return authenticate(req);
    } catch (const ApiError &) {
        return std::nullopt;
    }
}

void Service::registerRoutes()
{
    _server.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        t_requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    _server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t_requestStart).count();
        // The path only: query strings are never logged, bodies (passwords, tokens) neither.
        logLine("[devservice] " + req.method + " " + req.path + " " + std::to_string(res.status) + " " + std::to_string(ms) + "ms");
    });
    _server.set_error_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (!res.body.empty() || res.has_header("X-Torvel-Fault"))
            return;
        if (res.status == 404 && applyFault(req, res))
            return;
        switch (res.status) {
        case 404: writeEnvelope(res, 404, 40400, "接口不存在", nullptr); break;
        case 413: writeEnvelope(res, 413, 41300, "请求内容过大", nullptr); break;
        case 400: writeEnvelope(res, 400, 40000, "请求格式不正确", nullptr); break;
        default: writeEnvelope(res, res.status, res.status * 100, "请求失败", nullptr); break;
        }
    });
    _server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        writeEnvelope(res, 500, 50000, "服务器内部错误，请稍后重试", nullptr);
    });

    // Account and session
    jsonRoute("POST", "/v1/auth/register", false, [this](const auto &req, const auto &) { return registerAccount(req); });
    jsonRoute("POST", "/v1/auth/login", false, [this](const auto &req, const auto &) { return login(req); });
    jsonRoute("POST", "/v1/auth/refresh", false, [this](const auto &req, const auto &) { return refresh(req); });
    jsonRoute("POST", "/v1/auth/logout", false, [this](const auto &req, const auto &) { return logout(req); });
    jsonRoute("GET", "/v1/me", true, [this](const auto &, const auto &c) { return me(c); });
    jsonRoute("GET", "/v1/ping", false, [this](const auto &req, const auto &) {
        const auto caller = optionalCaller(req);
        Json data = {{"pong", true}, {"server_time", isoTime(nowSeconds())}, {"signed_in", caller.has_value()}};
        return data;
    });
    jsonRoute("GET", "/v1/devices", true, [this](const auto &, const auto &c) { return listDevices(c); });
    jsonRoute("POST", "/v1/devices/self", true, [this](const auto &req, const auto &c) { return syncDevice(req, c); });
    jsonRoute("DELETE", R"(/v1/devices/(.+))", true,
              [this](const auto &req, const auto &c) { return revokeDevice(c, req.matches[1].str()); });

    // Configuration, nodes, tunnel
    plainRoute("GET", "/v1/config", [this](const httplib::Request &req, httplib::Response &res) {
        const auto snap = config();
        res.set_header("ETag", snap->etag);
        res.set_header("Cache-Control", "no-cache");
        const std::string inm = req.get_header_value("If-None-Match");
        if (!inm.empty()) {
            std::stringstream ss(inm);
            std::string tag;
            auto bare = [](std::string t) {
                t = trimmed(t);
                return t.rfind("W/", 0) == 0 ? t.substr(2) : t;
            };
            while (std::getline(ss, tag, ',')) {
                if (trimmed(tag) == "*" || bare(tag) == snap->etag) {
                    res.status = 304;
                    return;
                }
            }
        }
        res.status = 200;
        res.set_content(snap->body, "application/json; charset=utf-8");
    });
    jsonRoute("GET", "/v1/nodes", true, [this](const auto &, const auto &) { return listNodes(); });
    jsonRoute("POST", "/v1/connect", true, [this](const auto &req, const auto &c) { return connect(req, c); });
    jsonRoute("DELETE", "/v1/connect", true, [this](const auto &req, const auto &c) { return disconnect(req, c); });

    // Commerce
    jsonRoute("POST", "/v1/orders", true, [this](const auto &req, const auto &c) { return createOrder(req, c); });
    jsonRoute("GET", "/v1/orders", true, [this](const auto &, const auto &c) { return listOrders(c); });
    jsonRoute("GET", R"(/v1/orders/([^/]+))", true,
              [this](const auto &req, const auto &c) { return getOrder(c, req.matches[1].str()); });
    jsonRoute("GET", "/v1/tickets", true, [this](const auto &, const auto &c) { return listTickets(c); });
    jsonRoute("POST", "/v1/tickets", true, [this](const auto &req, const auto &c) { return createTicket(req, c); });
    jsonRoute("GET", "/v1/referral", true, [this](const auto &, const auto &c) { return referral(c); });
    jsonRoute("POST", "/v1/referral/bind", true, [this](const auto &req, const auto &c) { return bindReferral(req, c); });

    // Cashier pages (opened in the user's browser)
    plainRoute("GET", R"(/pay/([A-Za-z0-9]+))", [this](const auto &req, auto &res) { cashierPage(req, res, ""); });
    plainRoute("POST", R"(/pay/([A-Za-z0-9]+)/(confirm|cancel))",
               [this](const auto &req, auto &res) { cashierPage(req, res, req.matches[2].str()); });

    // Tunnel checks of the demo: connectivity check and exit address.
    plainRoute("GET", "/generate_204", [](const auto &, auto &res) { res.status = 204; });
    plainRoute("GET", "/ip", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(req.remote_addr + "\n", "text/plain; charset=utf-8");
    });

    // Pictures and promotion pages the configuration document points at.
    plainRoute("GET", R"(/static/([A-Za-z0-9._-]+))", [](const httplib::Request &req, httplib::Response &res) {
        const auto asset = staticAsset(req.matches[1].str());
        if (!asset) {
            writeEnvelope(res, 404, 40400, "资源不存在", nullptr);
            return;
        }
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(asset->bytes, asset->contentType);
    });
    plainRoute("GET", R"(/legal/(terms|privacy))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(legalPage(req.matches[1].str()), "text/html; charset=utf-8");
    });
    plainRoute("GET", R"(/promo/([a-z0-9-]+))", [](const httplib::Request &req, httplib::Response &res) {
        const std::string slug = req.matches[1].str();
        res.set_content("<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>TorvelVPN 活动</title>"
                        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"
                        "<body style=\"font-family:sans-serif;max-width:560px;margin:40px auto;padding:0 16px\">"
                        "<h1>TorvelVPN 活动页</h1><p>这是本地参考服务的演示页面（"
                            + htmlEscape(slug) + "）。</p><p>活动详情以正式服务为准。</p></body></html>",
                        "text/html; charset=utf-8");
    });
}

void Service::registerAdminRoutes()
{
    auto loopbackOnly = [](const httplib::Request &req, httplib::Response &res) {
        if (isLoopbackHost(req.remote_addr) || req.remote_addr.rfind("::ffff:127.", 0) == 0)
            return true;
        writeEnvelope(res, 403, 40300, "仅允许本机访问", nullptr);
        return false;
    };
    _server.Post("/__faults", [this, loopbackOnly](const httplib::Request &req, httplib::Response &res) {
        if (!loopbackOnly(req, res))
            return;
        Json body = Json::parse(req.body, nullptr, false);
        Fault f;
        if (body.is_discarded()) {
            writeEnvelope(res, 400, 40000, "请求内容不是有效的 JSON", nullptr);
            return;
        }
        if (const auto err = FaultTable::parse(body, f)) {
            writeEnvelope(res, 400, 40000, *err, nullptr);
            return;
        }
        _faults.add(f);
        const Json data = {{"faults", _faults.list()}};
        writeEnvelope(res, 200, 0, "ok", &data);
    });
    _server.Get("/__faults", [this, loopbackOnly](const httplib::Request &req, httplib::Response &res) {
        if (!loopbackOnly(req, res))
            return;
        const Json data = {{"faults", _faults.list()}};
        writeEnvelope(res, 200, 0, "ok", &data);
    });
    // Moves the service's clock forward (or back) by offset_seconds, for expiry tests.
    _server.Post("/__clock", [loopbackOnly](const httplib::Request &req, httplib::Response &res) {
        if (!loopbackOnly(req, res))
            return;
        const Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("offset_seconds") || !body["offset_seconds"].is_number_integer()) {
            writeEnvelope(res, 400, 40000, "offset_seconds must be an integer", nullptr);
            return;
        }
        g_clockOffset = body["offset_seconds"].get<std::int64_t>();
        const Json data = {{"offset_seconds", g_clockOffset.load()}, {"now", isoTime(nowSeconds())}};
        writeEnvelope(res, 200, 0, "ok", &data);
    });
    _server.Delete("/__faults", [this, loopbackOnly](const httplib::Request &req, httplib::Response &res) {
        if (!loopbackOnly(req, res))
            return;
        _faults.clear();
        const Json data = {{"faults", Json::array()}};
        writeEnvelope(res, 200, 0, "ok", &data);
    });
}

// The pictures the hostile texts name, and their count (loopback only).
void Service::registerBeaconRoutes()
{
    _server.Get(R"(/beacon/([A-Za-z0-9._-]+))", [this](const httplib::Request &req, httplib::Response &res) {
        _hostileText.recordHit(req.path);
        res.set_content(staticAsset("icon-globe.png")->bytes, "image/png");
    });
    _server.Get("/__beacon", [this](const httplib::Request &req, httplib::Response &res) {
        if (!isLoopbackHost(req.remote_addr) && req.remote_addr.rfind("::ffff:127.", 0) != 0) {
            writeEnvelope(res, 403, 40300, "仅允许本机访问", nullptr);
            return;
        }
        const Json data = _hostileText.hits();
        writeEnvelope(res, 200, 0, "ok", &data);
    });
}

// ---------------------------------------------------------------------------------------------
// Configuration document and nodes

std::shared_ptr<const ConfigSnapshot> Service::config()
{
    std::lock_guard lk(_configMutex);
    std::time_t mtime = 0;
    if (!_options.configFile.empty()) {
        struct stat st {};
        if (::stat(_options.configFile.c_str(), &st) == 0)
            mtime = st.st_mtime;
    }
    // The file is read again when it changes, so an operator can publish a new version live.
    if (_config && mtime == _configMtime)
        return _config;

    std::string text;
    if (_options.configFile.empty()) {
        text = demoConfigText();
    } else {
        std::ifstream in(_options.configFile, std::ios::binary);
        if (!in) {
            if (_config)
                return _config;
            throw std::runtime_error("cannot read --config file " + _options.configFile);
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (_config) {
            logLine("[devservice] " + _options.configFile + " is not a JSON object; keeping the previous document");
            _configMtime = mtime;
            return _config;
        }
        throw std::runtime_error("the configuration document is not a JSON object");
    }
    substituteBaseUrl(doc, _baseUrl);
    if (_options.hostileText)
        HostileText::rewrite(doc, _baseUrl);
    auto snap = std::make_shared<ConfigSnapshot>();
    snap->document = doc;
    Json env = Json::object();
    env["code"] = 0;
    env["message"] = "ok";
    env["data"] = doc;
    snap->body = env.dump();
    snap->etag = "\"" + sha256Hex(doc.dump()).substr(0, 32) + "\"";
    _config = snap;
    _configMtime = mtime;
    return _config;
}

void Service::loadNodes()
{
    Json list;
    if (_options.nodesFile.empty()) {
        list = demoNodes();
        // Each demo node gets its own loopback address and a port the system chooses.
        int i = 0;
        for (auto &n : list)
            n["host"] = "127.0.0." + std::to_string(11 + i++);
    } else {
        std::ifstream in(_options.nodesFile, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read --nodes file " + _options.nodesFile);
        std::ostringstream ss;
        ss << in.rdbuf();
        list = Json::parse(ss.str(), nullptr, false);
        if (list.is_object() && list.contains("nodes"))
            list = list["nodes"];
        if (list.is_discarded() || !list.is_array())
            throw std::runtime_error("--nodes file must hold a JSON array of node objects");
    }
    for (auto &n : list) {
        if (!n.is_object() || !n.contains("code") || !n["code"].is_string())
            throw std::runtime_error("every node needs a text \"code\"");
        const bool closed = n.value("closed", false);
        n.erase("closed");
        const std::string host = n.value("host", std::string());
        const int port = n.contains("port") && n["port"].is_number_integer() ? n["port"].get<int>() : 0;
        // A loopback node without a port gets a listener (or, when closed, a refusing port).
        if (port == 0 && isLoopbackHost(host) && host != "localhost" && host != "::1")
            n["port"] = _nodeListeners.open(host, 0, closed);
        else if (!n.contains("port"))
            n["port"] = 443;
        Node node;
        node.code = n["code"].get<std::string>();
        if (n.contains("protocols") && n["protocols"].is_array())
            for (const auto &p : n["protocols"])
                if (p.is_string())
                    node.protocols.push_back(p.get<std::string>());
        // Key order as the node list screen documents it.
        Json info = Json::object();
        for (const char *key : {"code", "name", "region", "description", "protocols", "load", "host", "port", "rtt_ms"})
            if (n.contains(key))
                info[key] = n[key];
        for (auto it = n.begin(); it != n.end(); ++it)
            if (!info.contains(it.key()))
                info[it.key()] = it.value();
        node.info = info;
        _nodes.push_back(std::move(node));
    }
}

} // namespace torvel::devservice
