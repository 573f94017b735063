#include "secret_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace torvel::test {

namespace {

void collect(const QJsonValue &value, SecretList &list)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collect(item, list);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            for (const char *key : {"uuid", "password", "private_key", "secret"}) {
                if (it.key() == QLatin1String(key))
                    list.add(it.value().toString(), it.key());
            }
        } else {
            collect(it.value(), list);
        }
    }
}

} // namespace

void SecretList::add(const QString &secret, const QString &kind)
{
    if (secret.size() < 6)
        return;
    _entries.append({secret, kind});
    _kinds.insert(kind);
}

void SecretList::addTokens(const AuthTokens &tokens)
{
    add(tokens.access, QStringLiteral("access token"));
    add(tokens.refresh, QStringLiteral("refresh token"));
}

void SecretList::addFromCoreDocument(const QString &document)
{
    collect(QJsonDocument::fromJson(document.toUtf8()).object(), *this);
}

QString SecretList::foundIn(const QString &text) const
{
    for (const auto &[secret, kind] : _entries) {
        if (text.contains(secret))
            return QStringLiteral("%1 %2…").arg(kind, secret.left(4));
    }
    return {};
}

} // namespace torvel::test
