#include "core/vpn/kernel_error_wording.h"

#include <QRegularExpression>

#include <initializer_list>

namespace torvel {

namespace {

struct Row {
    std::initializer_list<const char *> needles;
    const char *message;
};

} // namespace

QString friendlyKernelError(const QString &text)
{
    // Order matters: "tun" also matches inside words such as "wintun.dll", so the address and
    // permission rows must be tested before it.
    static const Row rows[] = {
        {{"address already in use", "eaddrinuse"}, "本地隧道地址被占用，请断开后重试"},
        {{"permission", "denied", "operation not permitted"}, "权限不足，无法创建虚拟网卡"},
        {{"wintun", "tun"}, "虚拟网卡创建失败，请重试或更换协议"},
        {{"timeout", "timed out"}, "连接超时，请检查网络后重试"},
        {{"config", "decode", "json"}, "隧道配置无效，请更换协议或节点后重试"},
        {{"no available network interface"}, "网络切换异常，请重新连接"},
    };
    const QString lower = text.toLower();
    for (const Row &row : rows) {
        for (const char *needle : row.needles) {
            if (lower.contains(QLatin1String(needle)))
                return QString::fromUtf8(row.message);
        }
    }
    return QStringLiteral("连接失败：") + _compactStack(text);
}

QString _compactStack(const QString &text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression frameMarker(QStringLiteral("#\\d+\\s"));
    QString out = text;
    out.replace(spaces, QStringLiteral(" "));
    out.remove(frameMarker);
    out = out.trimmed();
    if (out.size() > 70)
        out = out.left(70) + QStringLiteral("…");
    return out;
}

bool isAccountConnectFailure(const QString &message)
{
    return message.contains(QStringLiteral("登录")) || message.contains(QStringLiteral("令牌"))
           || message.contains(QStringLiteral("订阅"));
}

} // namespace torvel
