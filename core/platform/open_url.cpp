#include "core/platform/open_url.h"

#include <QUrl>

namespace torvel {

namespace {

// A launcher that does not return promptly (a browser started in the foreground) counts as failed.
constexpr std::chrono::milliseconds kLauncherLimit{30000};

QString powershellLiteral(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

QList<LauncherCommand> urlLaunchers(UrlLauncherSet set, const QString &url)
{
    if (set == UrlLauncherSet::Native) {
#ifdef Q_OS_WIN
        set = UrlLauncherSet::Windows;
#else
        set = UrlLauncherSet::Linux;
#endif
    }
    if (set == UrlLauncherSet::Windows) {
        return {
            {QStringLiteral("rundll32"), {QStringLiteral("url.dll,FileProtocolHandler"), url}},
            {QStringLiteral("explorer.exe"), {url}},
            {QStringLiteral("powershell"),
             {QStringLiteral("-NoProfile"), QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"),
              QStringLiteral("-Command"), QStringLiteral("Start-Process ") + powershellLiteral(url)}},
        };
    }
    return {
        {QStringLiteral("xdg-open"), {url}},
        {QStringLiteral("gio"), {QStringLiteral("open"), url}},
    };
}

QString launchableUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return {};
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return QString::fromUtf8(parsed.toEncoded());
}

QCoro::Task<bool> openExternalUrl(QString url, ProcessRunner *runner, UrlLauncherSet set)
{
    const QString target = launchableUrl(url);
    if (target.isEmpty())
        co_return false;
    for (const LauncherCommand &launcher : urlLaunchers(set, target)) {
        try {
            const ProcessResult result = co_await runner->run(launcher.program, launcher.arguments, kLauncherLimit);
            if (result.succeeded())
                co_return true;
        } catch (...) {
            // ProcessRunner promises not to throw; a launcher failing anyway is just skipped.
        }
    }
    co_return false;
}

QCoro::Task<bool> openExternalUrl(QString url)
{
    return openExternalUrl(std::move(url), &systemProcessRunner(), UrlLauncherSet::Native);
}

} // namespace torvel
