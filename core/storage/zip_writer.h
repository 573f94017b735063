#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace torvel {

// A zip archive put together in memory, for the few megabytes of a diagnostics export: members
// are deflated (kept as they are when that saves nothing), names are UTF-8. Qt has no public zip
// writer; deflate comes from the zlib that Qt itself carries (qCompress). No zip64: an archive
// stays well below 4 GiB, which the callers' own size limits guarantee.
class ZipWriter {
public:
    void add(const QString &name, const QByteArray &data, const QDateTime &modified = QDateTime::currentDateTime());
    // The complete archive: the members, their directory and its end record.
    QByteArray archive() const;
    qsizetype count() const { return _entries.size(); }

    // The CRC-32 zip uses (polynomial 0xEDB88320).
    static quint32 crc32(const QByteArray &data);
    // Raw deflate data (no zlib header or trailer), as zip stores it.
    static QByteArray deflate(const QByteArray &data);

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint32 size = 0;
        quint32 storedSize = 0;
        quint16 method = 0;
        quint16 dosTime = 0;
        quint16 dosDate = 0;
        quint32 offset = 0;
    };

    static void putDescription(QByteArray &out, const Entry &e);

    QByteArray _members;
    QList<Entry> _entries;
};

} // namespace torvel
