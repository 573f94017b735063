#include "features/connect/connect_wording.h"

#include "features/status/tunnel_wording.h"

namespace torvel::connect {

namespace {

constexpr char kNoServer[] = "无法连接服务器，请检查网络";
constexpr char kNoNetwork[] = "网络不可用，请检查网络连接";
constexpr char kCut[] = "连接被中断，请重试";
constexpr char kInterrupted[] = "网络中断，请检查网络后重试";
constexpr char kLoginExpired[] = "登录已过期，请重新登录";

constexpr wording::Row kSheetRows[] = {
    {"failed host lookup", kNoServer},
    {"no address associated", kNoServer},
    {"connection refused", "节点暂时不可用，请稍后重试"},
    {"network is unreachable", kNoNetwork},
    {"no route to host", kNoNetwork},
    {"connection closed", kCut},
    {"connection terminated", kCut},
    {"write failed", kInterrupted},
    {"connection reset", kInterrupted},
    {"broken pipe", kInterrupted},
    {"socketexception", kNoServer},
    {"clientexception", kNoServer},
    {"timeout", "请求超时，请检查网络后重试"},
    {"还没有有效订阅", "还没有有效订阅，请先购买套餐"},
    {"订阅已过期", "订阅已过期，请续费后重试"},
    {"在线设备数已达上限", "在线设备数已达上限，请先下线其他设备"},
    {"访问令牌", kLoginExpired},
    {"401", kLoginExpired},
    {"刷新令牌", kLoginExpired},
};

} // namespace

QString _friendly(const QString &text)
{
    const QString lowered = text.toLower();
    if (auto hit = wording::firstMatch(lowered, kSheetRows))
        return *hit;
    // The printed form of a service failure ends in ": " and the server's own message.
    if (lowered.contains(QLatin1String("apiexception")))
        return text.split(QLatin1Char(':')).last().trimmed();
    return text;
}

} // namespace torvel::connect
