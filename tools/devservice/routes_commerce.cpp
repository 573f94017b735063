// Orders and the cashier page, tickets, referrals.
#include "crypto.h"
#include "http_util.h"
#include "service.h"

#include <algorithm>
#include <map>

namespace torvel::devservice {

namespace {

// Serves the shop side of the service: orders and their HTML cashier page, support tickets, and
// referral codes. An order copies its plan's terms from the configuration document at creation,
// and the cashier later turns those stored terms into subscription time. Orders move through a
// status number: 1 is open, 2 paid, 3 closed, 4 refunded. Open orders expire lazily, when an order
// is listed, fetched or shown, through closeStaleOrders. Referrals give time to both sides on
// binding, and count commission from the paid orders of invited users.
struct Plan {
    std::string code, name;
    // A limit of 5 is also the fallback that findPlan uses when a plan leaves device_limit out.
    std::int64_t priceCents = 0, durationDays = 0, deviceLimit = 5, quotaBytes = 0;
};

// Non-numeric values, including numbers written as strings, give the fallback. Floats are cut
// toward zero, so 12.9 becomes 12.
std::int64_t intMember(const Json &o, const char *key, std::int64_t fallback)
{
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number())
        return fallback;
    return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
}

// A missing key and a non-string value both come back as an empty string, so callers can't tell
// them apart from a real empty one.
std::string textOf(const Json &o, const char *key)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns a reference into doc, so doc must outlive the result. The fallback is a shared static
// object rather than a temporary, which keeps the reference valid when the section is absent.
const Json &section(const Json &doc, const char *name)
{
    static const Json empty = Json::object();
    // The checks must come before indexing, because operator[] on a const Json doesn't insert a
    // missing key and may not be used on one.
    if (!doc.contains("sections") || !doc["sections"].is_object() || !doc["sections"].contains(name))
        return empty;
    return doc["sections"][name];
}

// Copies the fields out, so the result doesn't depend on doc afterwards. If two plans share a
// code, the first one wins.
std::optional<Plan> findPlan(const Json &doc, const std::string &code)
{
    const Json &plans = section(doc, "plans");
    if (!plans.is_array())
        return std::nullopt;
    for (const auto &p : plans) {
        if (!p.is_object() || textOf(p, "code") != code)
            continue;
        Plan plan;
        plan.code = code;
        plan.name = textOf(p, "name");
        // Price and duration fall back to 0, which createOrder refuses, so a plan lacking either
        // can't be ordered.
        plan.priceCents = intMember(p, "price_cents", 0);
        plan.durationDays = intMember(p, "duration_days", 0);
        plan.deviceLimit = intMember(p, "device_limit", 5);
        plan.quotaBytes = intMember(p, "quota_bytes", 0);
        return plan;
    }
    return std::nullopt;
}

// Same rule as the client: configured channels with a code, else the two defaults.
std::vector<std::pair<std::string, std::string>> payChannels(const Json &doc)
{
    std::vector<std::pair<std::string, std::string>> out;
    const Json &pay = section(doc, "pay");
    if (pay.is_object() && pay.contains("channels") && pay["channels"].is_array())
        for (const auto &c : pay["channels"])
            if (c.is_object() && !textOf(c, "code").empty())
                out.emplace_back(textOf(c, "code"), textOf(c, "name"));
    // This keeps the result non-empty, which createOrder relies on when it calls front().
    if (out.empty())
        out = {{"937", "支付宝"}, {"942", "微信支付"}};
    return out;
}

// Splits cents into whole units and a two-digit remainder: 1205 gives 12 and "5", padded to "05",
// so the result is "¥12.05".
std::string money(std::int64_t cents)
{
    const std::string fen = std::to_string(cents % 100);
    return "¥" + std::to_string(cents / 100) + "." + (fen.size() < 2 ? "0" + fen : fen);
}


// Only the title is escaped here. The content is inserted as markup, so callers must escape every
// stored or requested value they put into it.
std::string cashierHtml(const std::string &title, const std::string &content)
{
    return "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>"
        + htmlEscape(title)
        + "</title><style>body{font-family:sans-serif;background:#f6f3ff;margin:0}"
          ".card{max-width:420px;margin:48px auto;background:#fff;border-radius:16px;padding:28px;"
          "box-shadow:0 4px 24px rgba(76,29,149,.08)}h1{font-size:20px;margin:0 0 16px}"
          ".amount{font-size:32px;color:#6d28d9;font-weight:bold;margin:12px 0}"
          "dl{display:grid;grid-template-columns:90px 1fr;gap:6px;color:#444}dt{color:#888}dd{margin:0}"
          "form{display:inline}button{font-size:16px;padding:10px 22px;border-radius:10px;border:0;margin:16px 8px 0 0;cursor:pointer}"
          ".pay{background:#6d28d9;color:#fff}.cancel{background:#eee;color:#444}.note{color:#888;font-size:13px}"
          "</style></head><body><div class=\"card\">"
        + content + "</div></body></html>";
}

// The order must match the column indexes used in ticketJson.
const char *kTicketColumns = "id, subject, body, category, status, created_at";

Json ticketJson(const Row &r)
{
    Json t = Json::object();
    t["id"] = r.integer(0);
    t["subject"] = r.text(1);
    t["body"] = r.text(2);
    t["category"] = r.text(3);
    t["status"] = r.integer(4);
    t["created_at"] = isoTime(r.integer(5));
    return t;
}

} // namespace

// Joins "TV", a 14-digit UTC timestamp and six random digits. Two orders in the same second can
// still collide, so createOrder checks the table before using a number.
std::string orderNumber(std::int64_t created)
{
    return "TV" + utcTime(created, "%Y%m%d%H%M%S") + randomDigits(6);
}

// Moves open orders to closed once they reach the time limit. With a limit of 900 seconds and a
// clock at 10000, orders created at 9100 or earlier are closed. Paid and refunded orders are left
// alone because only status 1 matches.
void Service::closeStaleOrders()
{
    _db->exec("UPDATE orders SET status = 3 WHERE status = 1 AND created_at <= ?", {nowSeconds() - _options.orderTtlSeconds});
}

// Reads columns by position, so each query that uses it must select kOrderColumns in that order.
// The paid_at member is left out entirely while the order has no payment time.
Json Service::orderJson(const Row &r)
{
    // Columns: order_no, plan_code, plan_name, duration_days, amount_cents, channel_code, channel, status, created_at, paid_at
    Json o = Json::object();
    o["order_no"] = r.text(0);
    o["plan_code"] = r.text(1);
    o["plan_name"] = r.text(2);
    o["duration_days"] = r.integer(3);
    o["amount_cents"] = r.integer(4);
    o["channel_code"] = r.text(5);
    o["channel"] = r.text(6);
    o["status"] = r.integer(7);
    o["created_at"] = isoTime(r.integer(8));
    if (!r.isNull(9))
        o["paid_at"] = isoTime(r.integer(9));
    // This path leads to the cashier page, which looks the order up by the same number.
    o["pay_url"] = _baseUrl + "/pay/" + r.text(0);
    return o;
}

static const char *kOrderColumns =
    "order_no, plan_code, plan_name, duration_days, amount_cents, channel_code, channel, status, created_at, paid_at";

// Checks plan and channel first, then inserts an open order and reads it back, so the reply has
// the same shape as in listOrders and getOrder.
Json Service::createOrder(const httplib::Request &req, const Caller &c)
{
    const Json body = parseBody(req);
    const std::string planCode = trimmed(textMember(body, "plan_code"));
    const std::string channelCode = trimmed(textMember(body, "channel"));
    // Plan and channels are both read through this one value, so they come from the same
    // configuration document.
    const auto snap = config();
    if (planCode.empty())
        throw ApiError {400, 40007, "请选择套餐"};
    const auto plan = findPlan(snap->document, planCode);
    if (!plan || plan->priceCents <= 0 || plan->durationDays <= 0)
        throw ApiError {400, 40007, "套餐不存在或已下架"};
    const auto channels = payChannels(snap->document);
    // Without a channel in the request, the first one in the list is used.
    auto channel = channels.front();
    if (!channelCode.empty()) {
        const auto it = std::find_if(channels.begin(), channels.end(), [&](const auto &ch) { return ch.first == channelCode; });
        if (it == channels.end())
            throw ApiError {400, 40008, "不支持的支付方式"};
        channel = *it;
    }
    const std::int64_t now = nowSeconds();
    std::string orderNo;
    // Draws new random digits until no row has the number. The timestamp part stays the same
    // between tries.
    do
        orderNo = orderNumber(now);
    while (_db->queryInt("SELECT 1 FROM orders WHERE order_no = ?", {orderNo}));
    // Plan name, duration, limits and price are stored with the order, so a later change to the
    // configuration doesn't alter what the buyer pays or receives. A channel without a name is
    // stored under its code.
    _db->exec("INSERT INTO orders(order_no, user_id, plan_code, plan_name, duration_days, device_limit, quota_bytes, "
              "amount_cents, channel_code, channel, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
              {orderNo, c.userId, plan->code, plan->name, plan->durationDays, plan->deviceLimit, plan->quotaBytes,
               plan->priceCents, channel.first, channel.second.empty() ? channel.first : channel.second, now});
    Json data;
    _db->query(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE order_no = ?", {orderNo},
               [&](const Row &r) { data = orderJson(r); });
    return data;
}

// Expired orders are closed first, so the list doesn't show them as open. The order number breaks
// ties between orders created in the same second.
Json Service::listOrders(const Caller &c)
{
    closeStaleOrders();
    Json list = Json::array();
    _db->query(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE user_id = ? ORDER BY created_at DESC, order_no DESC",
               {c.userId}, [&](const Row &r) { list.push_back(orderJson(r)); });
    return {{"orders", list}};
}

Json Service::getOrder(const Caller &c, const std::string &orderNo)
{
    closeStaleOrders();
    Json data;
    // Filtering by user as well makes another user's order look the same as one that doesn't
    // exist. In both cases the callback doesn't run and data stays null.
    _db->query(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE order_no = ? AND user_id = ?", {orderNo, c.userId},
               [&](const Row &r) { data = orderJson(r); });
    if (data.is_null())
        throw ApiError {404, 40402, "订单不存在"};
    return data;
}

// Handles three cases by action: "confirm" pays, "cancel" closes, and anything else shows the
// order. Each path answers with an HTML page and a matching HTTP status instead of throwing
// ApiError.
void Service::cashierPage(const httplib::Request &req, httplib::Response &res, const std::string &action)
{
    // Held until the page is built, so the status read below can't be changed by another holder of
    // the lock before the update that depends on it.
    std::lock_guard lk(_dbMutex);
    closeStaleOrders();
    // The route's pattern must capture the order number as its first group.
    const std::string orderNo = req.matches[1].str();
    std::int64_t userId = 0, status = 0, amount = 0, days = 0, deviceLimitValue = 0, quota = 0;
    std::string planCode, planName, channel;
    _db->query("SELECT user_id, status, amount_cents, duration_days, device_limit, quota_bytes, plan_code, plan_name, channel "
               "FROM orders WHERE order_no = ?",
               {orderNo}, [&](const Row &r) {
                   userId = r.integer(0);
                   status = r.integer(1);
                   amount = r.integer(2);
                   days = r.integer(3);
                   deviceLimitValue = r.integer(4);
                   quota = r.integer(5);
                   planCode = r.text(6);
                   planName = r.text(7);
                   channel = r.text(8);
               });
    auto page = [&](int httpStatus, const std::string &title, const std::string &content) {
        res.status = httpStatus;
        res.set_content(cashierHtml(title, content), "text/html; charset=utf-8");
    };
    // The callback fills userId, so 0 here means that no order row was found.
    if (userId == 0) {
        page(404, "订单不存在", "<h1>订单不存在</h1><p>请回到 TorvelVPN 重新下单。</p>");
        return;
    }
    // The summary is shared by the pages below, so the stored values are escaped once here.
    const std::string summary = "<dl><dt>订单号</dt><dd>" + htmlEscape(orderNo) + "</dd><dt>套餐</dt><dd>" + htmlEscape(planName)
        + "（" + std::to_string(days) + " 天）</dd><dt>支付方式</dt><dd>" + htmlEscape(channel) + "</dd></dl>";
    if (action == "confirm") {
        if (status == 2) {
            page(409, "订单已支付", "<h1>订单已支付，请勿重复支付</h1>" + summary);
            return;
        }
        if (status != 1) {
            page(409, "订单已关闭", "<h1>订单已关闭，无法支付</h1>" + summary + "<p class=\"note\">请回到 TorvelVPN 重新下单。</p>");
            return;
        }
        // Marking the order paid and extending the subscription belong together: if the second
        // step fails, the order must not stay paid without the time it bought.
        _db->transaction([&] {
            _db->exec("UPDATE orders SET status = 2, paid_at = ? WHERE order_no = ? AND status = 1", {nowSeconds(), orderNo});
            // Uses the user and terms stored on the order, not the current plan. Days become
            // seconds, so 30 days is 2592000.
            extendSubscription(userId, days * 86400, planCode, planName, deviceLimitValue, quota);
        });
        page(200, "支付成功", "<h1>支付成功</h1><div class=\"amount\">" + money(amount) + "</div>" + summary
                                 + "<p>会员已开通，请回到 TorvelVPN 查看。</p>");
        return;
    }
    if (action == "cancel") {
        // Only an open order can be cancelled. A paid one gets its own message, and other states
        // are reported as closed.
        if (status != 1) {
            page(409, "订单无法取消", std::string("<h1>") + (status == 2 ? "订单已支付，无法取消" : "订单已关闭") + "</h1>" + summary);
            return;
        }
        _db->exec("UPDATE orders SET status = 3 WHERE order_no = ? AND status = 1", {orderNo});
        page(200, "订单已取消", "<h1>订单已取消</h1>" + summary + "<p class=\"note\">可以关闭此页面。</p>");
        return;
    }
    std::string content = "<h1>TorvelVPN 收银台</h1><div class=\"amount\">" + money(amount) + "</div>" + summary;
    // The buttons appear only while the order is open. They post to the confirm and cancel paths,
    // which check the status again because the page may be out of date by then.
    if (status == 1) {
        content += "<form method=\"post\" action=\"/pay/" + htmlEscape(orderNo)
            + "/confirm\"><button class=\"pay\" type=\"submit\">确认支付</button></form>"
              "<form method=\"post\" action=\"/pay/"
            + htmlEscape(orderNo)
            + "/cancel\"><button class=\"cancel\" type=\"submit\">取消</button></form>"
              "<p class=\"note\">本地演示收银台，不会产生真实扣款。</p>";
    } else {
        // Status 2 and 4 have their own text, and whatever remains is shown as closed.
        content += std::string("<p><strong>") + (status == 2 ? "订单已支付" : status == 4 ? "订单已退款" : "订单已关闭")
            + "</strong></p>";
    }
    page(200, "TorvelVPN 收银台", content);
}

Json Service::listTickets(const Caller &c)
{
    Json list = Json::array();
    // The id breaks ties, so tickets made in the same second keep a stable order with the newest
    // first.
    _db->query(std::string("SELECT ") + kTicketColumns + " FROM tickets WHERE user_id = ? ORDER BY created_at DESC, id DESC",
               {c.userId}, [&](const Row &r) { list.push_back(ticketJson(r)); });
    return {{"tickets", list}};
}

Json Service::createTicket(const httplib::Request &req, const Caller &c)
{
    const Json body = parseBody(req);
    const std::string subject = trimmed(textMember(body, "subject"));
    const std::string text = trimmed(textMember(body, "body"));
    std::string category = trimmed(textMember(body, "category", "other"));
    // The default above covers a missing member, while this covers one that is present but blank.
    if (category.empty())
        category = "other";
    if (subject.empty())
        throw ApiError {400, 40004, "工单标题不能为空"};
    // Counted in characters, not bytes, so a subject of 100 Chinese characters is still accepted.
    if (utf8Length(subject) > 100)
        throw ApiError {400, 40004, "工单标题不能超过 100 个字"};
    // The text may be empty but not over 20000 characters. The category is measured in bytes, so
    // 32 allows only ten three-byte characters.
    if (utf8Length(text) > 20000 || category.size() > 32)
        throw ApiError {400, 40004, "工单内容过长"};
    const std::int64_t now = nowSeconds();
    _db->exec("INSERT INTO tickets(user_id, subject, body, category, status, created_at) VALUES (?, ?, ?, ?, 1, ?)",
              {c.userId, subject, text, category, now});
    Json t;
    // lastInsertId must be read before any other insert on this connection, or the wrong ticket
    // would be returned.
    _db->query(std::string("SELECT ") + kTicketColumns + " FROM tickets WHERE id = ?", {_db->lastInsertId()},
               [&](const Row &r) { t = ticketJson(r); });
    return t;
}

// Gathers the caller's own code, whether they were invited, how many users they invited, and the
// commission earned. Nothing is stored: the total is worked out from paid orders on each call, so
// changed rates also apply to past orders.
Json Service::referral(const Caller &c)
{
    const Json &rules = section(config()->document, "referral");
    // Rates are whole percentages. intMember drops a fraction, so 12.5 counts as 12.
    const std::int64_t firstRate = intMember(rules, "first_order_rate", 0);
    const std::int64_t renewRate = intMember(rules, "renew_rate", 0);
    std::string code;
    bool bound = false;
    _db->query("SELECT referral_code, invited_by FROM users WHERE id = ?", {c.userId}, [&](const Row &r) {
        code = r.text(0);
        bound = !r.isNull(1);
    });
    const std::int64_t count = _db->queryInt("SELECT COUNT(*) FROM users WHERE invited_by = ?", {c.userId}).value_or(0);
    // Commission: the first paid order of each invited friend at the first-order rate,
    // later ones at the renewal rate.
    std::int64_t total = 0;
    std::map<std::int64_t, bool> seen;
    // Only status 2 counts, so a refunded order earns nothing and the friend's next paid order
    // takes the first-order rate. Sorting by payment time is what makes the first row per friend
    // the earliest payment.
    _db->query("SELECT o.user_id, o.amount_cents FROM orders o JOIN users u ON u.id = o.user_id "
               "WHERE u.invited_by = ? AND o.status = 2 ORDER BY o.paid_at, o.order_no",
               {c.userId}, [&](const Row &r) {
                   // Indexing the map creates a false entry for a friend not met before, so first
                   // is true exactly once per friend.
                   const bool first = !seen[r.integer(0)];
                   seen[r.integer(0)] = true;
                   // Each order is rounded down separately: 1999 cents at 15 percent adds 299.
                   // With rates of 20 and 10, orders of 3000 and 2000 from one friend add 600 and
                   // 200.
                   total += r.integer(1) * (first ? firstRate : renewRate) / 100;
               });
    Json data = Json::object();
    data["code"] = _options.hostileText ? HostileText::wrap(code, "code", _baseUrl) : code;
    data["count"] = count;
    data["total_cents"] = total;
    data["bound"] = bound;
    data["reward_hours"] = intMember(rules, "reward_hours", 2);
    return data;
}

// Links the caller to an inviter once and gives both the reward time. All checks run before the
// transaction, so a refused code changes nothing.
Json Service::bindReferral(const httplib::Request &req, const Caller &c)
{
    const Json body = parseBody(req);
    std::string code = trimmed(textMember(body, "code"));
    // Lower-case input is accepted by raising it before the lookup, which expects stored codes in
    // upper case. The unsigned char parameter matters because toupper is undefined for negative
    // values.
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    if (code.empty())
        throw ApiError {400, 40005, "请输入邀请码"};
    std::int64_t inviter = 0;
    _db->query("SELECT id FROM users WHERE referral_code = ?", {code}, [&](const Row &r) { inviter = r.integer(0); });
    if (inviter == 0)
        throw ApiError {400, 40005, "邀请码无效，请检查后重试"};
    if (inviter == c.userId)
        throw ApiError {400, 40006, "不能填写自己的邀请码"};
    // Any value here means an inviter is already set. A NULL column has to come back as no value
    // for a first binding to pass.
    if (_db->queryInt("SELECT invited_by FROM users WHERE id = ?", {c.userId}))
        throw ApiError {409, 40901, "已绑定过邀请码，不能重复绑定"};
    // The fallback of 2 hours matches the one in referral, so the advertised and granted rewards
    // agree when the setting is missing.
    const std::int64_t hours = intMember(section(config()->document, "referral"), "reward_hours", 2);
    const Json &plans = section(config()->document, "plans");
    // Someone without any plan gets the device limit of the first plan for the reward time.
    std::int64_t limit = 5;
    if (plans.is_array() && !plans.empty() && plans[0].is_object())
        limit = intMember(plans[0], "device_limit", 5);
    // The link and both rewards are applied as one unit, so neither side gets time without the
    // binding being recorded.
    _db->transaction([&] {
        _db->exec("UPDATE users SET invited_by = ? WHERE id = ? AND invited_by IS NULL", {inviter, c.userId});
        for (const std::int64_t user : {c.userId, inviter}) {
            // The test is whether a subscription is returned, not whether it has expired. An
            // existing one gets only the extra time, with no plan details passed, while a new one
            // needs a code, a name and a device limit.
            if (subscription(user))
                extendSubscription(user, hours * 3600, "", "", 0, 0);
            else
                extendSubscription(user, hours * 3600, "referral", "邀请奖励", limit, 0);
        }
    });
    Json data = Json::object();
    data["reward_hours"] = hours;
    return data;
}

} // namespace torvel::devservice
