#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace torvel {

bool writeFileAtomically(const QString &path, const QByteArray &bytes, FileAccess access)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (access == FileAccess::OwnerOnly) {
        // Set on the temporary file before any byte is written, so the content is never readable
        // by others, not even for a moment.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<nlohmann::ordered_json> readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    auto json = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

bool writeJsonFile(const QString &path, const nlohmann::ordered_json &value, FileAccess access)
{
    std::string text;
    try {
        text = value.dump(2);
    } catch (const nlohmann::json::exception &) {
        return false;  // a text member that is not valid UTF-8
    }
    return writeFileAtomically(path, QByteArray::fromStdString(text), access);
}

} // namespace torvel
