#include "core/config/config_cache.h"

#include "core/storage/app_dirs.h"
#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace torvel {

namespace {

const QString kEtagFile = QStringLiteral("config_etag.txt");
const QString kPrefix = QStringLiteral("config_v");

} // namespace

ConfigCache::ConfigCache(QString folder)
    : _folder(std::move(folder))
{
}

QString ConfigCache::folder() const
{
    return _folder.isEmpty() ? appDataFile(QStringLiteral("config")) : _folder;
}

qint64 ConfigCache::_versionOf(const QString &file)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const qsizetype slash = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    const QString name = file.mid(slash + 1);
    const QRegularExpressionMatch match = digits.match(name);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 version = match.captured().toLongLong(&ok);
    return ok ? version : 0;
}

QStringList ConfigCache::_documentFiles() const
{
    const QDir dir(folder());
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.startsWith(kPrefix))
            files.append(dir.filePath(name));
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const QString &a, const QString &b) { return _versionOf(a) > _versionOf(b); });
    return files;
}

std::optional<CachedConfig> ConfigCache::latest() const
{
    const QStringList files = _documentFiles();
    if (files.isEmpty())
        return std::nullopt;
    QFile document(files.first());
    if (!document.open(QIODevice::ReadOnly))
        return std::nullopt;
    CachedConfig cached;
    cached.text = QString::fromUtf8(document.readAll());
    QFile etag(QDir(folder()).filePath(kEtagFile));
    if (etag.exists()) {
        if (!etag.open(QIODevice::ReadOnly))
            return std::nullopt;
        cached.etag = QString::fromUtf8(etag.readAll()).trimmed();
    }
    return cached;
}

void ConfigCache::save(qint64 version, const QString &etag, const QString &text) const
{
    const QString path = folder();
    if (!QDir().mkpath(path))
        return;
    const QDir dir(path);
    if (!writeFileAtomically(dir.filePath(kPrefix + QString::number(version) + QStringLiteral(".json")), text.toUtf8()))
        return;
    writeFileAtomically(dir.filePath(kEtagFile), etag.toUtf8());
    const QStringList files = _documentFiles();
    for (qsizetype i = 3; i < files.size(); ++i)
        QFile::remove(files.at(i));
}

} // namespace torvel
