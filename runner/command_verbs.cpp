#include "runner/command_verbs.h"

#include "core/platform/autostart.h"

namespace torvel::runner {

namespace {

using Kind = CommandLineRequest::Kind;

CommandLineRequest invalid(QString error)
{
    return {Kind::Invalid, {}, std::move(error), false};
}

CommandLineRequest remote(QString verb, QString argument = {})
{
    return {Kind::Remote, {std::move(verb), std::move(argument)}, {}, false};
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList &arguments)
{
    const QStringList verbs{QStringLiteral("--status"), QStringLiteral("--connect"), QStringLiteral("--disconnect"),
                            QStringLiteral("--mode"), QStringLiteral("--quit"), QStringLiteral("--help"),
                            QStringLiteral("-h")};
    qsizetype at = -1;
    for (qsizetype i = 0; i < arguments.size() && at < 0; ++i) {
        if (verbs.contains(arguments[i]))
            at = i;
    }
    if (at < 0)
        return {Kind::Start, {}, {}, arguments.contains(autostartArgument())};
    const QString verb = arguments[at];
    const QStringList rest = arguments.mid(at + 1);
    if (verb == QLatin1String("--help") || verb == QLatin1String("-h"))
        return {Kind::Help, {}, {}, false};
    if (verb == QLatin1String("--connect")) {
        if (rest.size() > 1 || (!rest.isEmpty() && rest[0].startsWith(QLatin1Char('-'))))
            return invalid(QStringLiteral("--connect 后面最多跟一个节点编号"));
        return remote(QStringLiteral("connect"), rest.value(0));
    }
    if (verb == QLatin1String("--mode")) {
        const QStringList modes{QStringLiteral("smart"), QStringLiteral("global"), QStringLiteral("direct")};
        if (rest.size() != 1 || !modes.contains(rest[0]))
            return invalid(QStringLiteral("--mode 后面要跟 smart、global 或 direct"));
        return remote(QStringLiteral("mode"), rest[0]);
    }
    if (!rest.isEmpty())
        return invalid(QStringLiteral("%1 不带参数").arg(verb));
    return remote(verb.mid(2));
}

QString commandLineHelp()
{
    return QStringLiteral(
        "用法: TorvelVPN [命令]\n"
        "不带命令时启动程序（已在运行则显示窗口）。命令交给正在运行的程序执行：\n"
        "  --status                 显示一行状态：连接状态 · 节点 · 路由模式 · 已连接时长 · 出口地址\n"
        "  --connect [节点编号]     连接（不写编号时连接上次的节点），等待结果后显示状态\n"
        "  --disconnect             断开连接，显示状态\n"
        "  --mode smart|global|direct  切换路由模式（智能分流、全局代理、全局直连），显示状态\n"
        "  --quit                   断开连接并退出程序\n"
        "  --autostart              启动到托盘，不显示窗口（开机自动启动时使用）\n"
        "  --help                   显示本说明\n"
        "退出码: 0 完成；1 失败（原因写在标准错误）；3 程序未运行（--status 显示“未运行”）\n");
}

} // namespace torvel::runner
