#include "core/vpn/core_version.h"

#include "core/platform/process_runner.h"

#include <QStringList>

namespace torvel {

QCoro::Task<std::optional<QString>> queryCoreVersion(ProcessRunner &runner, std::optional<QString> exe,
                                                     std::chrono::milliseconds timeout)
{
    if (!exe || exe->isEmpty())
        co_return std::nullopt;
    QStringList arguments{QStringLiteral("version")};
    const ProcessResult result = co_await runner.run(*exe, std::move(arguments), timeout);
    if (!result.succeeded())
        co_return std::nullopt;
    // The answer is the outside program's: one plain line, bounded.
    const QString line = QString::fromUtf8(result.stdOut.left(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.isEmpty())
        co_return std::nullopt;
    co_return line.left(200);
}

} // namespace torvel
