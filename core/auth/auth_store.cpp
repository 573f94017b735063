#include "core/auth/auth_store.h"

#include "core/config/json_fields.h"
#include "core/storage/app_dirs.h"
#include "core/storage/atomic_file.h"

#include <QFile>

namespace torvel {

namespace {

// The file's object, or nullopt when it is missing, unreadable or not an object.
std::optional<Json> readObject(const QString &path)
{
    std::optional<Json> value = readJsonFile(path);
    if (value && value->is_object())
        return value;
    return std::nullopt;
}

void writeObject(const QString &path, const Json &object)
{
    // Replaced atomically; the new file is readable by its owner only (it holds credentials).
    if (!writeJsonFile(path, object, FileAccess::OwnerOnly))
        throw AuthStoreError(QStringLiteral("无法保存登录信息"));
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw AuthStoreError(QStringLiteral("无法清除登录信息（%1）").arg(file.errorString()));
}

} // namespace

AuthStoreError::AuthStoreError(const QString &message)
    : std::runtime_error(("FileSystemException: " + message).toStdString())
{
}

AuthStore::AuthStore(QString filePath)
    : _path(std::move(filePath))
{
}

QString AuthStore::filePath() const
{
    if (_path.isEmpty())
        _path = appDataFile(QStringLiteral("auth.json"));
    return _path;
}

std::optional<AuthTokens> AuthStore::load() const
{
    const std::optional<Json> object = readObject(filePath());
    if (!object)
        return std::nullopt;
    try {
        const std::optional<QString> access = json::optText(*object, "access");
        const std::optional<QString> refresh = json::optText(*object, "refresh");
        if (!access || !refresh)
            return std::nullopt;
        return AuthTokens{*access, *refresh, json::optText(*object, "email")};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void AuthStore::save(const AuthTokens &tokens) const
{
    Json object = Json::object();
    object["access"] = tokens.access.toStdString();
    object["refresh"] = tokens.refresh.toStdString();
    if (tokens.email)
        object["email"] = tokens.email->toStdString();
    writeObject(filePath(), object);
}

void AuthStore::clear() const
{
    const QString email = rememberedEmail();
    if (!email.isEmpty())
        writeObject(filePath(), Json{{"email", email.toStdString()}});
    else
        removeFile(filePath());
}

QString AuthStore::rememberedEmail() const
{
    const std::optional<Json> object = readObject(filePath());
    if (!object)
        return {};
    try {
        return json::optText(*object, "email").value_or(QString());
    } catch (const std::exception &) {
        return {};
    }
}

void AuthStore::saveRememberedEmail(const QString &email) const
{
    Json object = readObject(filePath()).value_or(Json::object());
    object["email"] = email.toStdString();
    try {
        writeObject(filePath(), object);
    } catch (const std::exception &) {
    }
}

void AuthStore::clearRememberedEmail() const
{
    QFile::remove(filePath());
}

} // namespace torvel
