#include "zip_reader.h"

#include <QtEndian>

#include <zlib.h>

namespace torvel::test {

namespace {

quint16 u16(const QByteArray &data, qsizetype at) { return qFromLittleEndian<quint16>(data.constData() + at); }
quint32 u32(const QByteArray &data, qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); }

std::optional<QByteArray> inflateRaw(const QByteArray &raw, quint32 size)
{
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return whole ? std::optional(out) : std::nullopt;
}

} // namespace

QMap<QString, QByteArray> readZip(const QByteArray &archive, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QMap<QString, QByteArray>();
    };
    const qsizetype end = archive.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > archive.size())
        return fail(QStringLiteral("no end record"));
    const int count = u16(archive, end + 10);
    qsizetype at = u32(archive, end + 16);
    QMap<QString, QByteArray> members;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > archive.size() || u32(archive, at) != 0x02014b50)
            return fail(QStringLiteral("bad directory entry %1").arg(i));
        const quint16 method = u16(archive, at + 10);
        const quint32 crc = u32(archive, at + 16);
        const quint32 stored = u32(archive, at + 20);
        const quint32 size = u32(archive, at + 24);
        const quint16 nameLength = u16(archive, at + 28);
        const qsizetype entryLength = 46 + nameLength + u16(archive, at + 30) + u16(archive, at + 32);
        const qsizetype local = u32(archive, at + 42);
        const QString name = QString::fromUtf8(archive.mid(at + 46, nameLength));
        if (local + 30 > archive.size() || u32(archive, local) != 0x04034b50)
            return fail(QStringLiteral("bad local header of %1").arg(name));
        const qsizetype dataStart = local + 30 + u16(archive, local + 26) + u16(archive, local + 28);
        const QByteArray raw = archive.mid(dataStart, stored);
        std::optional<QByteArray> data;
        if (method == 0)
            data = raw;
        else if (method == 8)
            data = inflateRaw(raw, size);
        if (!data)
            return fail(QStringLiteral("%1: method %2 unreadable").arg(name).arg(method));
        const quint32 actual = quint32(::crc32(0L, reinterpret_cast<const Bytef *>(data->constData()), uInt(data->size())));
        if (quint32(data->size()) != size || actual != crc)
            return fail(QStringLiteral("%1 does not match its size or CRC").arg(name));
        members.insert(name, *data);
        at += entryLength;
    }
    return members;
}

} // namespace torvel::test
