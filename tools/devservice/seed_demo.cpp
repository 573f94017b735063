// The demo account: an active plan, a second signed-in device, orders, tickets and invitations,
// so every screen of the client has something to show on first start.
#include "crypto.h"
#include "service.h"

namespace torvel::devservice {

namespace {
constexpr const char *kDemoEmail = "demo@torvel.test";
constexpr const char *kDemoPassword = "torvel-demo-2026";
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
} // namespace

void Service::seedDemo()
{
    std::lock_guard lk(_dbMutex);
    if (_db->queryInt("SELECT id FROM users WHERE email = ?", {std::string(kDemoEmail)}))
        return; // seeded before: keep whatever the demo user did since
    const std::int64_t now = nowSeconds();
    const std::int64_t day = 86400;
    _db->transaction([&] {
        _db->exec("INSERT INTO users(email, password_hash, referral_code, created_at) VALUES (?, ?, ?, ?)",
                  {std::string(kDemoEmail), hashPassword(kDemoPassword), newReferralCode(), now - 120 * day});
        const std::int64_t demo = _db->lastInsertId();
        _db->exec("INSERT INTO subscriptions(user_id, plan_code, plan_name, device_limit, quota_bytes, used_bytes, expires_at) "
                  "VALUES (?, 'quarterly', '季卡', 5, ?, ?, ?)",
                  {demo, 200 * kGiB, 37 * kGiB + 644 * 1024 * 1024, now + 62 * day});

        // Another signed-in device (a phone) and one that was signed out remotely.
        _db->exec("INSERT INTO devices(user_id, device_id, platform, name, created_at, last_seen, revoked) VALUES "
                  "(?, 'dev-5a1f09c3', 'android', '小米 14', ?, ?, 0), (?, 'dev-77e0b2d1', 'macos', 'MacBook Air', ?, ?, 1)",
                  {demo, now - 40 * day, now - 2 * 3600, demo, now - 90 * day, now - 9 * day});
        _db->exec("INSERT INTO refresh_tokens(token_hash, user_id, device_id, expires_at) VALUES (?, ?, 'dev-5a1f09c3', ?)",
                  {sha256Hex(randomToken("rt_")), demo, now + 20 * day});

        auto order = [&](std::int64_t user, const char *plan, const char *name, std::int64_t days,
                         std::int64_t limit, std::int64_t cents, const char *channelCode, const char *channel, std::int64_t status,
                         std::int64_t created) {
            const std::string no = orderNumber(created);
            _db->exec("INSERT INTO orders(order_no, user_id, plan_code, plan_name, duration_days, device_limit, quota_bytes, "
                      "amount_cents, channel_code, channel, status, created_at, paid_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)",
                      {no, user, std::string(plan), std::string(name), days, limit, cents, std::string(channelCode),
                       std::string(channel), status, created, status == 2 || status == 4 ? DbValue(created + 60) : DbValue(nullptr)});
        };
        order(demo, "monthly", "月卡", 30, 3, 3000, "942", "微信支付", 4, now - 95 * day);
        order(demo, "monthly", "月卡", 30, 3, 3000, "937", "支付宝", 3, now - 30 * day - 3600);
        order(demo, "quarterly", "季卡", 90, 5, 8100, "937", "支付宝", 2, now - 28 * day);

        _db->exec("INSERT INTO tickets(user_id, subject, body, category, status, created_at) VALUES "
                  "(?, '连接东京节点晚上偶尔断线', '晚上 9 点以后连接东京 01 大约每半小时断开一次。', 'connect', 3, ?), "
                  "(?, '如何开具发票？', '季卡订单需要开具电子发票。', 'billing', 2, ?)",
                  {demo, now - 20 * day, demo, now - 3 * day});

        // Two friends who registered with the demo code; one of them bought a plan.
        for (int i = 1; i <= 2; ++i) {
            _db->exec("INSERT INTO users(email, password_hash, referral_code, invited_by, created_at) VALUES (?, '!', ?, ?, ?)",
                      {"friend" + std::to_string(i) + "@torvel.test", newReferralCode(), demo, now - (20 - i) * day});
            if (i == 1)
                order(_db->lastInsertId(), "quarterly", "季卡", 90, 5, 8100, "942", "微信支付", 2,
                      now - 18 * day);
        }
    });
}

} // namespace torvel::devservice
