#include "features/connect/connect_wording.h"

#include "features/status/tunnel_wording.h"

namespace torvel::connect {

namespace {

constexpr char kCut[] = "连接被中断，请重试";

constexpr wording::Row kCutRows[] = {
    {"connection closed", kCut},
    {"connection terminated", kCut},
};
constexpr wording::Row kTimeoutRows[] = {
    {"timeout", "请求超时，请检查网络后重试"},
};

} // namespace

QString _friendly(const QString &text)
{
    const QString lowered = text.toLower();
    using namespace wording;
    if (auto hit = firstMatch(lowered, {kUnreachable, kCutRows, kInterrupted, kServiceFailed, kTimeoutRows,
                                        kSubscription, kLoginExpired}))
        return *hit;
    // The printed form of a service failure ends in ": " and the server's own message.
    if (lowered.contains(QLatin1String("apiexception")))
        return text.split(QLatin1Char(':')).last().trimmed();
    return text;
}

} // namespace torvel::connect
