#include "features/diagnostics/diagnostic_summary.h"

#include <QStringList>

namespace torvel {

namespace {

QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; }

} // namespace

QString diagnosticSummary(const DiagnosticFacts &facts)
{
    const QString config = facts.configVersion
        ? QString::number(*facts.configVersion) + QStringLiteral(" (") + facts.configSource + QLatin1Char(')')
        : QString();
    const QStringList lines{
        QStringLiteral("TorvelVPN 诊断信息"),
        QStringLiteral("导出时间: ") + facts.createdAt.toString(Qt::ISODate),
        QStringLiteral("程序版本: ") + orDash(facts.programVersion),
        QStringLiteral("系统: ") + orDash(facts.systemName),
        QStringLiteral("数据目录: ") + orDash(facts.dataFolder),
        QStringLiteral("分流模式: ") + orDash(facts.routingMode),
        QStringLiteral("上次节点: ") + orDash(facts.lastNodeCode),
        QStringLiteral("隧道状态: ") + orDash(facts.tunnelState),
        QStringLiteral("配置版本: ") + orDash(config),
        QStringLiteral("内核版本: ") + (facts.coreVersion ? orDash(*facts.coreVersion) : QStringLiteral("未能获取")),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace torvel
