// Node list and tunnel configurations.
#include "crypto.h"
#include "http_util.h"
#include "service.h"

#include <algorithm>

namespace torvel::devservice {

namespace {

// A device counts as online while it has a session and was seen within this window
// (the client pings every minute while connected).
constexpr std::int64_t kOnlineWindow = 5 * 60;

// connect accepts only these exact strings. A new entry also needs its own branch in protocolName
// and connect, since the last branch of each takes whatever is left.
const std::vector<std::string> kProtocols = {"vless-reality", "hysteria2", "wireguard"};

// Gives the display name for error messages. Anything unmatched becomes WireGuard, which is right
// only because connect has already checked the protocol against kProtocols.
std::string protocolName(const std::string &p)
{
    if (p == "vless-reality")
        return "Reality";
    if (p == "hysteria2")
        return "Hysteria2";
    return "WireGuard";
}

} // namespace

// Sends each node's info object whole, in the order of _nodes. connect uses that same order when
// it picks a default node.
Json Service::listNodes()
{
    Json list = Json::array();
    for (const auto &n : _nodes)
        list.push_back(n.info);
    return {{"nodes", list}};
}

// Checks the subscription and device limit, picks a node, then builds the settings for the chosen
// protocol. The session is written last, so a refused request neither creates a session nor
// replaces the current one.
Json Service::connect(const httplib::Request &req, const Caller &c)
{
    const Json body = parseBody(req);
    const std::string protocol = textMember(body, "protocol", "vless-reality");
    const std::string nodeCode = trimmed(textMember(body, "node"));
    const std::string pubkey = trimmed(textMember(body, "pubkey"));
    if (std::find(kProtocols.begin(), kProtocols.end(), protocol) == kProtocols.end())
        throw ApiError {400, 40009, "不支持的协议"};

    const auto sub = subscription(c.userId);
    const std::int64_t now = nowSeconds();
    if (!sub)
        throw ApiError {403, 40300, "还没有有效订阅，请先购买套餐"};
    // The expiry second itself already counts as expired.
    if (sub->expiresAt <= now)
        throw ApiError {403, 40301, "订阅已过期，请续费后再连接"};
    // A quota of 0 means no traffic limit.
    if (sub->quotaBytes > 0 && sub->usedBytes >= sub->quotaBytes)
        throw ApiError {403, 40304, "本期流量已用完，请升级套餐"};
    // Devices that hold a live session, other than this one, count against the plan's limit.
    const std::int64_t online = _db->queryInt("SELECT COUNT(*) FROM sessions s JOIN devices d ON d.user_id = s.user_id AND "
                                              "d.device_id = s.device_id WHERE s.user_id = ? AND s.device_id <> ? AND "
                                              "d.revoked = 0 AND d.last_seen >= ?",
                                              {c.userId, c.deviceId, now - kOnlineWindow})
                                    .value_or(0);
    // This device is not in the count. With a limit of 3, two others online still leave room for
    // it, but three do not. A limit of 0 turns the check off.
    if (sub->deviceLimit > 0 && online >= sub->deviceLimit)
        throw ApiError {403, 40302, "在线设备数已达上限（" + std::to_string(sub->deviceLimit) + " 台），请先断开其他设备"};

    const Node *node = nullptr;
    if (!nodeCode.empty()) {
        const auto it = std::find_if(_nodes.begin(), _nodes.end(), [&](const Node &n) { return n.code == nodeCode; });
        if (it == _nodes.end())
            throw ApiError {404, 40403, "节点不存在或已下线"};
        node = &*it;
        // An empty protocol list means that the node offers all of them. The default search below
        // applies the same rule.
        if (!node->protocols.empty() && std::find(node->protocols.begin(), node->protocols.end(), protocol) == node->protocols.end())
            throw ApiError {400, 40009, "该节点暂不支持 " + protocolName(protocol) + " 协议"};
    } else {
        // Default: the first listed node that offers the protocol.
        for (const auto &n : _nodes)
            if (n.protocols.empty() || std::find(n.protocols.begin(), n.protocols.end(), protocol) != n.protocols.end()) {
                node = &n;
                break;
            }
        if (!node)
            throw ApiError {503, 50301, "暂无可用节点，请稍后重试"};
    }

    const Json &info = node->info;
    const int port = info.value("port", 443);
    Json nodeOut = Json::object();
    // Copies only these members into the reply, and skips those the node doesn't define. Other
    // settings, such as sni, are passed through params where a protocol needs them.
    for (const char *key : {"code", "name", "region", "description", "host", "port"})
        if (info.contains(key))
            nodeOut[key] = info[key];

    Json data = Json::object();
    std::string wgAddress;
    if (protocol == "wireguard") {
        const auto key = base64Decode(pubkey);
        // A WireGuard public key is 32 bytes, which is 44 characters in base64.
        if (pubkey.empty() || !key || key->size() != 32)
            throw ApiError {400, 40010, "WireGuard 公钥格式不正确"};
        std::optional<std::string> existing;
        _db->query("SELECT address, user_id FROM wg_peers WHERE pubkey = ?", {pubkey}, [&](const Row &r) {
            // A key belongs to one user. Throwing from the callback ends the request before an
            // address is assigned.
            if (r.integer(1) != c.userId)
                throw ApiError {409, 40910, "该公钥已被占用，请重新连接"};
            existing = r.text(0);
        });
        // Reconnecting with the same key keeps its address, so no second peer row is added.
        if (existing) {
            wgAddress = *existing;
        } else {
            // Addresses 10.7.x.y/32 with y in 2..254, first free one.
            std::int64_t n = _db->queryInt("SELECT COUNT(*) FROM wg_peers").value_or(0);
            // The search starts at the number of peers, and moves on if that address is taken,
            // which can happen after disconnect has removed earlier rows.
            while (true) {
                const std::string candidate = "10.7." + std::to_string((n / 253) % 256) + "." + std::to_string(2 + n % 253) + "/32";
                if (!_db->queryInt("SELECT 1 FROM wg_peers WHERE address = ?", {candidate})) {
                    wgAddress = candidate;
                    break;
                }
                ++n;
            }
            _db->exec("INSERT INTO wg_peers(pubkey, user_id, device_id, address, created_at) VALUES (?, ?, ?, ?, ?)",
                      {pubkey, c.userId, c.deviceId, wgAddress, now});
        }
        // Derived from the node code alone, so a node shows the same value on each call without
        // storing it.
        nodeOut["public_key"] = base64(sha256("torvel-wg-server|" + node->code));
        data["node"] = nodeOut;
        Json client = Json::object();
        client["address"] = wgAddress;
        client["dns"] = "10.7.0.1";
        client["mtu"] = 1420;
        client["keepalive"] = 25;
        client["allowed_ips"] = Json::array({"0.0.0.0/0"});
        data["client"] = client;
    } else if (protocol == "vless-reality") {
        data["node"] = nodeOut;
        Json params = Json::object();
        // Depends on the user and not the node, so it stays the same when switching nodes but
        // changes with the email.
        params["uuid"] = uuidFrom("torvel-vless|" + std::to_string(c.userId) + "|" + c.email);
        params["flow"] = "xtls-rprx-vision";
        params["sni"] = info.value("sni", std::string("edge.torvel.test"));
        params["fingerprint"] = "chrome";
        params["public_key"] = base64UrlNoPad(sha256("torvel-reality|" + node->code));
        // The first four bytes of the hash become eight hex digits.
        params["short_id"] = hexEncode(sha256("torvel-sid|" + node->code).substr(0, 4));
        params["port"] = port;
        data["params"] = params;
    } else {
        // Only hysteria2 is left here, since other names were refused at the start.
        data["node"] = nodeOut;
        Json params = Json::object();
        // Fixed per user, like the uuid above. The 32-byte hash encodes to 43 characters, of which
        // the first 24 are kept.
        params["password"] = base64UrlNoPad(sha256("torvel-hy2|" + std::to_string(c.userId) + "|" + c.email)).substr(0, 24);
        params["sni"] = info.value("sni", std::string("hy2.torvel.test"));
        params["insecure"] = true;
        params["port"] = port;
        data["params"] = params;
    }
    // There is one session per user and device, so connecting again replaces its node, protocol
    // and start time instead of adding a row that would count twice.
    _db->exec("INSERT INTO sessions(user_id, device_id, node_code, protocol, started_at) VALUES (?, ?, ?, ?, ?) "
              "ON CONFLICT(user_id, device_id) DO UPDATE SET node_code = excluded.node_code, protocol = excluded.protocol, "
              "started_at = excluded.started_at",
              {c.userId, c.deviceId, node->code, protocol, now});
    return data;
}

// Ends the session of the calling device and, if a key is given, frees its WireGuard address.
// Repeating the call does no harm and reports 0 released.
Json Service::disconnect(const httplib::Request &req, const Caller &c)
{
    const std::string pubkey = req.get_param_value("pubkey");
    int released = _db->exec("DELETE FROM sessions WHERE user_id = ? AND device_id = ?", {c.userId, c.deviceId});
    // Matching the user too means a caller can remove only their own peers. Without a key the peer
    // row stays, and its address remains reserved for the next connect.
    if (!pubkey.empty())
        released += _db->exec("DELETE FROM wg_peers WHERE pubkey = ? AND user_id = ?", {pubkey, c.userId});
    return {{"released", released}};
}

} // namespace torvel::devservice
