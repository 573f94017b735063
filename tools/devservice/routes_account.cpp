// Accounts, tokens, devices and the profile.
#include "crypto.h"
#include "http_util.h"
#include "service.h"

#include <algorithm>
#include <cctype>

namespace torvel::devservice {

namespace {

constexpr int kMaxLoginFailures = 5;
constexpr std::int64_t kLoginFailureWindow = 10 * 60;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool validEmail(const std::string &email)
{
    if (email.size() > 254)
        return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at > 64 || email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string local = email.substr(0, at), domain = email.substr(at + 1);
    for (unsigned char c : local)
        if (!std::isalnum(c) && std::string_view("._%+-'").find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string::npos)
        return false;
    const auto dot = domain.rfind('.');
    if (dot == std::string::npos || dot == 0 || domain.size() - dot - 1 < 2 || domain.find("..") != std::string::npos
        || domain.front() == '-' || domain.front() == '.')
        return false;
    for (unsigned char c : domain)
        if (!std::isalnum(c) && c != '.' && c != '-')
            return false;
    for (std::size_t i = dot + 1; i < domain.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(domain[i])))
            return false;
    return true;
}

bool strongPassword(const std::string &password)
{
    if (password.size() < 8 || password.size() > 128)
        return false;
    const bool letter = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isalpha(c); });
    const bool digit = std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isdigit(c); });
    return letter && digit;
}

bool validDeviceId(const std::string &id)
{
    if (id.empty() || id.size() > 128)
        return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

} // namespace

Json Service::issueTokens(std::int64_t userId, const std::string &deviceId)
{
    const std::string access = randomToken("at_");
    const std::string refreshToken = randomToken("rt_");
    const std::int64_t now = nowSeconds();
    _db->exec("INSERT INTO access_tokens(token_hash, user_id, device_id, expires_at) VALUES (?, ?, ?, ?)",
              {sha256Hex(access), userId, deviceId, now + _options.accessTtlSeconds});
    _db->exec("INSERT INTO refresh_tokens(token_hash, user_id, device_id, expires_at) VALUES (?, ?, ?, ?)",
              {sha256Hex(refreshToken), userId, deviceId, now + _options.refreshTtlSeconds});
    Json data = Json::object();
    data["access_token"] = access;
    data["refresh_token"] = refreshToken;
    data["token_type"] = "Bearer";
    data["expires_in"] = _options.accessTtlSeconds;
    return data;
}

void Service::revokeDeviceTokens(std::int64_t userId, const std::string &deviceId)
{
    for (const char *table : {"access_tokens", "refresh_tokens", "sessions", "wg_peers"})
        _db->exec(std::string("DELETE FROM ") + table + " WHERE user_id = ? AND device_id = ?", {userId, deviceId});
}

std::string Service::newReferralCode()
{
    while (true) {
        const std::string code = randomCode(8);
        if (!_db->queryInt("SELECT 1 FROM users WHERE referral_code = ?", {code}))
            return code;
    }
}

Json Service::registerAccount(const httplib::Request &req)
{
    const Json body = parseBody(req);
    const std::string email = lower(trimmed(textMember(body, "email")));
    const std::string password = textMember(body, "password");
    if (email.empty())
        throw ApiError {400, 40001, "请输入邮箱地址"};
    if (!validEmail(email))
        throw ApiError {400, 40001, "邮箱格式不正确"};
    if (!strongPassword(password))
        throw ApiError {400, 40002, "密码强度不足：至少 8 位，且需同时包含字母和数字"};
    if (_db->queryInt("SELECT id FROM users WHERE email = ?", {email}))
        throw ApiError {409, 40900, "该邮箱已注册，请直接登录"};
    _db->exec("INSERT INTO users(email, password_hash, referral_code, created_at) VALUES (?, ?, ?, ?)",
              {email, hashPassword(password), newReferralCode(), nowSeconds()});
    Json data = Json::object();
    data["user_id"] = _db->lastInsertId();
    data["email"] = email;
    return data;
}

Json Service::login(const httplib::Request &req)
{
    const Json body = parseBody(req);
    const std::string email = lower(trimmed(textMember(body, "email")));
    const std::string password = textMember(body, "password");
    std::string deviceId = trimmed(textMember(body, "device_id"));
    const std::string platform = trimmed(textMember(body, "platform"));
    const std::string name = trimmed(textMember(body, "name"));
    if (email.empty() || password.empty())
        throw ApiError {400, 40003, "请输入邮箱和密码"};
    if (deviceId.empty())
        deviceId = "srv-" + hexEncode(randomBytes(6));
    if (!validDeviceId(deviceId))
        throw ApiError {400, 40000, "设备标识格式不正确"};
    if (platform.size() > 32 || utf8Length(name) > 64)
        throw ApiError {400, 40000, "设备信息过长"};

    const std::int64_t now = nowSeconds();
    auto &failures = _loginFailures[email];
    failures.erase(std::remove_if(failures.begin(), failures.end(), [&](std::int64_t t) { return t < now - kLoginFailureWindow; }),
                   failures.end());
    if (failures.size() >= kMaxLoginFailures)
        throw ApiError {429, 42900, "登录尝试过于频繁，请 10 分钟后再试"};

    std::int64_t userId = 0;
    std::string hash;
    _db->query("SELECT id, password_hash FROM users WHERE email = ?", {email}, [&](const Row &r) {
        userId = r.integer(0);
        hash = r.text(1);
    });
    // Unknown address and wrong password read the same, so the answer does not tell which
    // addresses have accounts. (400 rather than 401: a 401 means "token refused" to the client.)
    if (userId == 0 || !verifyPassword(password, hash)) {
        failures.push_back(now);
        throw ApiError {400, 40003, "邮箱或密码错误"};
    }
    _loginFailures.erase(email);

    return _db->transaction([&] {
        std::optional<std::int64_t> revoked = _db->queryInt("SELECT revoked FROM devices WHERE user_id = ? AND device_id = ?",
                                                            {userId, deviceId});
        if (!revoked || *revoked != 0) {
            const std::int64_t limit = deviceLimit(userId);
            if (limit > 0 && activeDeviceCount(userId) >= limit)
                throw ApiError {403, 40302,
                                "在线设备数已达上限（" + std::to_string(limit) + " 台），请先在其他设备上退出或在设备管理中下线"};
        }
        if (revoked) {
            _db->exec("UPDATE devices SET revoked = 0, last_seen = ?, platform = CASE WHEN ? = '' THEN platform ELSE ? END, "
                      "name = CASE WHEN ? = '' THEN name ELSE ? END WHERE user_id = ? AND device_id = ?",
                      {now, platform, platform, name, name, userId, deviceId});
        } else {
            _db->exec("INSERT INTO devices(user_id, device_id, platform, name, created_at, last_seen) VALUES (?, ?, ?, ?, ?, ?)",
                      {userId, deviceId, platform, name, now, now});
        }
        // One session per device: a new sign-in replaces the previous one.
        revokeDeviceTokens(userId, deviceId);
        Json data = issueTokens(userId, deviceId);
        data["device_id"] = deviceId;
        data["email"] = email;
        return data;
    });
}

Json Service::refresh(const httplib::Request &req)
{
    const Json body = parseBody(req);
    const std::string token = trimmed(textMember(body, "refresh_token"));
    if (token.empty())
        throw ApiError {401, 40110, "缺少刷新令牌，请重新登录"};
    std::int64_t userId = 0, expires = 0;
    std::string deviceId;
    const std::string hash = sha256Hex(token);
    _db->query("SELECT t.user_id, t.device_id, t.expires_at FROM refresh_tokens t JOIN devices d "
               "ON d.user_id = t.user_id AND d.device_id = t.device_id WHERE t.token_hash = ? AND d.revoked = 0",
               {hash}, [&](const Row &r) {
                   userId = r.integer(0);
                   deviceId = r.text(1);
                   expires = r.integer(2);
               });
    if (userId == 0)
        throw ApiError {401, 40111, "刷新令牌无效，请重新登录"};
    if (expires <= nowSeconds()) {
        _db->exec("DELETE FROM refresh_tokens WHERE token_hash = ?", {hash});
        throw ApiError {401, 40112, "刷新令牌已过期，请重新登录"};
    }
    return _db->transaction([&] {
        // Rotation: the presented refresh token is used up.
        _db->exec("DELETE FROM refresh_tokens WHERE token_hash = ?", {hash});
        _db->exec("UPDATE devices SET last_seen = ? WHERE user_id = ? AND device_id = ?", {nowSeconds(), userId, deviceId});
        return issueTokens(userId, deviceId);
    });
}

Json Service::logout(const httplib::Request &req)
{
    const Json body = parseBody(req);
    const std::string token = trimmed(textMember(body, "refresh_token"));
    std::vector<std::pair<std::int64_t, std::string>> ended;
    if (const auto caller = optionalCaller(req))
        ended.emplace_back(caller->userId, caller->deviceId);
    if (!token.empty())
        _db->query("SELECT user_id, device_id FROM refresh_tokens WHERE token_hash = ?", {sha256Hex(token)},
                   [&](const Row &r) { ended.emplace_back(r.integer(0), r.text(1)); });
    // A signed-out device no longer holds a device slot.
    for (const auto &[userId, deviceId] : ended) {
        revokeDeviceTokens(userId, deviceId);
        _db->exec("DELETE FROM devices WHERE user_id = ? AND device_id = ?", {userId, deviceId});
    }
    Json data = Json::object();
    data["signed_out"] = !ended.empty();
    return data;
}

std::optional<Service::Subscription> Service::subscription(std::int64_t userId)
{
    std::optional<Subscription> out;
    _db->query("SELECT plan_code, plan_name, device_limit, quota_bytes, used_bytes, expires_at FROM subscriptions WHERE user_id = ?",
               {userId}, [&](const Row &r) {
                   out = Subscription {r.text(0), r.text(1), r.integer(2), r.integer(3), r.integer(4), r.integer(5)};
               });
    return out;
}

void Service::extendSubscription(std::int64_t userId, std::int64_t seconds, const std::string &planCode,
                                 const std::string &planName, std::int64_t deviceLimitValue, std::int64_t quotaBytes)
{
    const std::int64_t now = nowSeconds();
    const auto current = subscription(userId);
    if (!current) {
        _db->exec("INSERT INTO subscriptions(user_id, plan_code, plan_name, device_limit, quota_bytes, used_bytes, expires_at) "
                  "VALUES (?, ?, ?, ?, ?, 0, ?)",
                  {userId, planCode, planName, deviceLimitValue, quotaBytes, now + seconds});
        return;
    }
    const bool lapsed = current->expiresAt <= now;
    const std::int64_t expires = std::max(now, current->expiresAt) + seconds;
    // A purchase sets the plan; a reward (empty plan code) only adds time to whatever is held.
    _db->exec("UPDATE subscriptions SET plan_code = ?, plan_name = ?, device_limit = ?, quota_bytes = ?, "
              "used_bytes = CASE WHEN ? THEN 0 ELSE used_bytes END, expires_at = ? WHERE user_id = ?",
              {planCode.empty() ? current->planCode : planCode, planCode.empty() ? current->planName : planName,
               planCode.empty() ? current->deviceLimit : deviceLimitValue, planCode.empty() ? current->quotaBytes : quotaBytes,
               std::int64_t(lapsed ? 1 : 0), expires, userId});
}

std::int64_t Service::activeDeviceCount(std::int64_t userId)
{
    return _db->queryInt("SELECT COUNT(*) FROM devices WHERE user_id = ? AND revoked = 0", {userId}).value_or(0);
}

std::int64_t Service::deviceLimit(std::int64_t userId)
{
    const auto sub = subscription(userId);
    return sub ? sub->deviceLimit : 0; // 0: no limit without a plan
}

Json Service::me(const Caller &c)
{
    const auto sub = subscription(c.userId);
    const std::int64_t now = nowSeconds();
    Json data = Json::object();
    data["email"] = c.email;
    data["device_id"] = c.deviceId;
    if (sub) {
        Json s = Json::object();
        s["plan_code"] = sub->planCode;
        s["plan_name"] = sub->planName;
        s["expires_at"] = isoTime(sub->expiresAt);
        s["active"] = sub->expiresAt > now;
        s["days_left"] = sub->expiresAt > now ? (sub->expiresAt - now + 86399) / 86400 : 0;
        data["subscription"] = s;
    }
    data["usage"] = {{"quota_bytes", sub ? sub->quotaBytes : 0}, {"used_bytes", sub ? sub->usedBytes : 0}};
    data["devices"] = {{"used", activeDeviceCount(c.userId)}, {"limit", sub ? sub->deviceLimit : 0}};
    return data;
}

Json Service::listDevices(const Caller &c)
{
    Json list = Json::array();
    _db->query("SELECT device_id, name, platform, last_seen, revoked, created_at FROM devices WHERE user_id = ? "
               "ORDER BY last_seen DESC, device_id",
               {c.userId}, [&](const Row &r) {
                   Json d = Json::object();
                   d["device_id"] = r.text(0);
                   d["name"] = r.text(1);
                   d["platform"] = r.text(2);
                   d["last_seen"] = isoTime(r.integer(3));
                   d["revoked"] = r.integer(4) != 0;
                   d["created_at"] = isoTime(r.integer(5));
                   d["current"] = r.text(0) == c.deviceId;
                   list.push_back(d);
               });
    return {{"devices", list}};
}

Json Service::revokeDevice(const Caller &c, const std::string &deviceId)
{
    if (!_db->queryInt("SELECT 1 FROM devices WHERE user_id = ? AND device_id = ?", {c.userId, deviceId}))
        throw ApiError {404, 40401, "设备不存在或已删除"};
    _db->transaction([&] {
        _db->exec("UPDATE devices SET revoked = 1 WHERE user_id = ? AND device_id = ?", {c.userId, deviceId});
        revokeDeviceTokens(c.userId, deviceId);
    });
    return {{"device_id", deviceId}, {"revoked", true}};
}

Json Service::syncDevice(const httplib::Request &req, const Caller &c)
{
    const Json body = parseBody(req);
    const std::string platform = trimmed(textMember(body, "platform"));
    const std::string name = trimmed(textMember(body, "name"));
    if (platform.size() > 32 || utf8Length(name) > 64)
        throw ApiError {400, 40000, "设备信息过长"};
    _db->exec("UPDATE devices SET last_seen = ?, platform = CASE WHEN ? = '' THEN platform ELSE ? END, "
              "name = CASE WHEN ? = '' THEN name ELSE ? END WHERE user_id = ? AND device_id = ?",
              {nowSeconds(), platform, platform, name, name, c.userId, c.deviceId});
    Json data = Json::object();
    _db->query("SELECT device_id, name, platform, last_seen FROM devices WHERE user_id = ? AND device_id = ?",
               {c.userId, c.deviceId}, [&](const Row &r) {
                   data["device_id"] = r.text(0);
                   data["name"] = r.text(1);
                   data["platform"] = r.text(2);
                   data["last_seen"] = isoTime(r.integer(3));
               });
    return data;
}

} // namespace torvel::devservice
