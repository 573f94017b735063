#include "features/status/tunnel_wording.h"

#include "core/net/error_wording.h"

namespace torvel {

namespace wording {

namespace {

constexpr char kNoServer[] = "无法连接服务器，请检查网络";
constexpr char kNoNetwork[] = "网络不可用，请检查网络连接";
constexpr char kNetworkInterrupted[] = "网络中断，请检查网络后重试";
constexpr char kSignInAgain[] = "登录已过期，请重新登录";

constexpr Row kUnreachableRows[] = {
    {"failed host lookup", kNoServer},
    {"no address associated", kNoServer},
    {"connection refused", "节点暂时不可用，请稍后重试"},
    {"network is unreachable", kNoNetwork},
    {"no route to host", kNoNetwork},
};
constexpr Row kInterruptedRows[] = {
    {"write failed", kNetworkInterrupted},
    {"connection reset", kNetworkInterrupted},
    {"broken pipe", kNetworkInterrupted},
};
constexpr Row kServiceFailedRows[] = {
    {"socketexception", kNoServer},
    {"clientexception", kNoServer},
};
constexpr Row kSubscriptionRows[] = {
    {"还没有有效订阅", "还没有有效订阅，请先购买套餐"},
    {"订阅已过期", "订阅已过期，请续费后重试"},
    {"在线设备数已达上限", "在线设备数已达上限，请先下线其他设备"},
};
constexpr Row kLoginExpiredRows[] = {
    {"访问令牌", kSignInAgain},
    {"刷新令牌", kSignInAgain},
    {"401", kSignInAgain},
};

} // namespace

const Rows kUnreachable{kUnreachableRows};
const Rows kInterrupted{kInterruptedRows};
const Rows kServiceFailed{kServiceFailedRows};
const Rows kSubscription{kSubscriptionRows};
const Rows kLoginExpired{kLoginExpiredRows};

std::optional<QString> firstMatch(const QString &lowered, std::initializer_list<Rows> groups)
{
    for (const Rows rows : groups) {
        for (const Row &row : rows) {
            if (lowered.contains(QString::fromUtf8(row.needle)))
                return QString::fromUtf8(row.result);
        }
    }
    return std::nullopt;
}

} // namespace wording

namespace {

constexpr char kTimeout[] = "连接超时，请检查网络后重试";
constexpr wording::Row kTimeoutRows[] = {
    {"timeout", kTimeout},
    {"超时", kTimeout},
};

constexpr qint64 kDayUs = 86'400'000'000LL;

} // namespace

QString friendlyTunnelError(const QString &text)
{
    // Order matters: a text that mentions a timeout and "401" (a port, say) is a timeout.
    using namespace wording;
    if (auto hit = firstMatch(text.toLower(), {kUnreachable, kInterrupted, kTimeoutRows, kLoginExpired,
                                               kSubscription, kServiceFailed}))
        return *hit;
    return userMessage(text, QStringLiteral("连接失败，请稍后重试"));
}

std::optional<qint64> subscriptionDaysLeft(const std::optional<QDateTime> &expiry, const QDateTime &now)
{
    if (!expiry || !expiry->isValid())
        return std::nullopt;
    const qint64 us = now.msecsTo(*expiry) * 1000;
    return us / kDayUs;  // C++ division truncates toward zero
}

bool subscriptionExpired(const std::optional<QDateTime> &expiry, const QDateTime &now)
{
    const auto days = subscriptionDaysLeft(expiry, now);
    return days && *days < 0;
}

} // namespace torvel
