#include "core/logging/secret_mask.h"

#include "core/settings/app_settings.h"

namespace torvel {

QRegularExpression credentialMemberPattern(const QStringList &keys)
{
    QStringList escaped;
    for (const QString &key : keys)
        escaped << QRegularExpression::escape(key);
    return QRegularExpression(QStringLiteral(R"re(("(?:%1)"\s*:\s*)(?:"(?:[^"\\]|\\.)*"?|[^,}\]\s]*))re")
                                  .arg(escaped.join(QLatin1Char('|'))));
}

QString maskMembers(QString text, const QRegularExpression &pattern)
{
    text.replace(pattern, QStringLiteral("\\1\"") + QLatin1String(kCredentialMask) + QStringLiteral("\""));
    return text;
}

QString redactLogText(QString text)
{
    static const QRegularExpression members = credentialMemberPattern(
        {QStringLiteral("uuid"), QStringLiteral("password"), QStringLiteral("private_key"), QStringLiteral("secret"),
         QStringLiteral("access_token"), QStringLiteral("refresh_token"), QStringLiteral("token")});
    static const QRegularExpression bearer(QStringLiteral(R"((Bearer\s+)[^\s"',;]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    text = maskMembers(std::move(text), members);
    text.replace(bearer, QStringLiteral("\\1") + QLatin1String(kCredentialMask));
    const QString &controllerSecret = appSettings().controllerSecret;
    if (!controllerSecret.isEmpty())
        text.replace(controllerSecret, QLatin1String(kCredentialMask));
    return text;
}

} // namespace torvel
