#include "core/settings/app_settings.h"

#include <QProcessEnvironment>

namespace torvel {

namespace {

QStringList splitList(const QString &value)
{
    QStringList out;
    for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

QString stripTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

AppSettings AppSettings::defaults()
{
    AppSettings s;
    s.apiBaseUrl = stripTrailingSlash(QStringLiteral(TORVEL_API_BASE_URL_DEFAULT));
    s.egressUrls = {QStringLiteral("http://1.1.1.1/"),
                    QStringLiteral("http://connectivitycheck.gstatic.com/generate_204")};
    s.exitIpUrls = {QStringLiteral("https://api.ipify.org/"),
                    QStringLiteral("https://ifconfig.me/ip")};
    // The controller's port and secret are chosen afresh for every start of the core unless set.
    s.realityServerName = QStringLiteral("www.microsoft.com");
    s.smartProxySuffixes = {
        // video sharing and its image and video hosts
        QStringLiteral("youtube.com"), QStringLiteral("youtu.be"), QStringLiteral("ytimg.com"),
        QStringLiteral("googlevideo.com"), QStringLiteral("ggpht.com"),
        // search, static content and API hosts
        QStringLiteral("google.com"), QStringLiteral("gstatic.com"), QStringLiteral("googleapis.com"),
        QStringLiteral("googleusercontent.com"), QStringLiteral("gvt1.com"),
        // short video and its content-delivery hosts
        QStringLiteral("tiktok.com"), QStringLiteral("tiktokv.com"), QStringLiteral("tiktokcdn.com"),
        QStringLiteral("byteoversea.com"), QStringLiteral("ibytedtos.com"), QStringLiteral("muscdn.com")};
    return s;
}

AppSettings AppSettings::fromEnvironment()
{
    AppSettings s = defaults();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto text = [&env](const char *name, QString &target) {
        const QString key = QString::fromLatin1(name);
        if (env.contains(key) && !env.value(key).trimmed().isEmpty())
            target = env.value(key).trimmed();
    };
    auto list = [&env](const char *name, QStringList &target) {
        const QString key = QString::fromLatin1(name);
        if (env.contains(key))
            target = splitList(env.value(key));
    };
    text("TORVEL_API_BASE_URL", s.apiBaseUrl);
    s.apiBaseUrl = stripTrailingSlash(s.apiBaseUrl);
    list("TORVEL_EGRESS_URLS", s.egressUrls);
    list("TORVEL_EXIT_IP_URLS", s.exitIpUrls);
    text("TORVEL_CONTROLLER_ADDRESS", s.controllerAddress);
    text("TORVEL_CONTROLLER_SECRET", s.controllerSecret);
    text("TORVEL_REALITY_SNI", s.realityServerName);
    list("TORVEL_SMART_PROXY_SUFFIXES", s.smartProxySuffixes);
    text("TORVEL_DATA_DIR", s.dataDirOverride);
    text("TORVEL_CORE_DIR", s.coreDirOverride);
    return s;
}

const AppSettings &appSettings()
{
    static const AppSettings settings = AppSettings::fromEnvironment();
    return settings;
}

} // namespace torvel
