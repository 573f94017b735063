#include "core/auth/auth_store.h"

#include "core/config/json_fields.h"
#include "core/settings/app_settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace torvel {

namespace {

// TODO(data folder): replace by appDataDir() once the storage helpers are in.
QString dataFolder()
{
    const QString override = appSettings().dataDirOverride;
    if (!override.isEmpty())
        return override;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The file's object, or nullopt when it is missing, unreadable or not an object.
std::optional<Json> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        Json value = json::parse(file.readAll());
        if (value.is_object())
            return value;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

void writeObject(const QString &path, const Json &object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The temporary file gets owner-only permissions before any secret is written into it; the
    // rename then carries them over to auth.json.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw AuthStoreError(QStringLiteral("无法保存登录信息（%1）").arg(file.errorString()));
    const std::string text = object.dump(2);
    file.write(text.data(), qint64(text.size()));
    if (!file.commit())
        throw AuthStoreError(QStringLiteral("无法保存登录信息（%1）").arg(file.errorString()));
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
        _path = QDir(dataFolder()).filePath(QStringLiteral("auth.json"));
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
