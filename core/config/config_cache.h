#pragma once

#include <QString>

#include <optional>

namespace torvel {

// A cached configuration document and the entity tag saved with the newest download.
struct CachedConfig {
    QString etag;
    QString text;
};

// The folder "config" in the data folder: one document file per version ("config_v<version>.json")
// and one "config_etag.txt". Only the three highest versions are kept. Every failure is swallowed.
class ConfigCache {
public:
    // `folder` empty: the "config" folder inside the data folder.
    explicit ConfigCache(QString folder = {});

    QString folder() const;

    // The document of the highest version number (not the newest file) with the saved tag.
    std::optional<CachedConfig> latest() const;
    void save(qint64 version, const QString &etag, const QString &text) const;

    // The first run of decimal digits in the file name, 0 when there is none.
    static qint64 _versionOf(const QString &file);

private:
    QStringList _documentFiles() const;  // highest version first

    QString _folder;
};

} // namespace torvel
