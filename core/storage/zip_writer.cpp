#include "core/storage/zip_writer.h"

#include <QtEndian>

#include <array>

namespace torvel {

namespace {

constexpr quint16 kVersion = 20;          // 2.0: deflate
constexpr quint16 kUtf8Names = 0x0800;    // general purpose flag bit 11
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Zip keeps local time in MS-DOS form, in two-second steps from 1980.
quint16 dosTime(const QTime &t) { return quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2)); }
quint16 dosDate(const QDate &d)
{
    const int year = qBound(1980, d.year(), 2107);
    return quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
}

} // namespace

// What the local header and the directory entry both say of a member: flags, method, time, CRC,
// sizes and the name's length.
void ZipWriter::putDescription(QByteArray &out, const Entry &e)
{
    put16(out, kUtf8Names);
    put16(out, e.method);
    put16(out, e.dosTime);
    put16(out, e.dosDate);
    put32(out, e.crc);
    put32(out, e.storedSize);
    put32(out, e.size);
    put16(out, quint16(e.name.size()));
}

quint32 ZipWriter::crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = makeCrcTable();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray ZipWriter::deflate(const QByteArray &data)
{
    // qCompress gives a 4-byte length, then a zlib stream: a 2-byte header, the raw deflate data
    // and a 4-byte Adler-32 trailer.
    const QByteArray zlib = qCompress(data, 6);
    constexpr qsizetype kFrame = 4 + 2;
    constexpr qsizetype kTrailer = 4;
    if (zlib.size() <= kFrame + kTrailer)
        return {};
    return zlib.mid(kFrame, zlib.size() - kFrame - kTrailer);
}

void ZipWriter::add(const QString &name, const QByteArray &data, const QDateTime &modified)
{
    Entry entry;
    entry.name = name.toUtf8();
    entry.crc = crc32(data);
    entry.size = quint32(data.size());
    entry.dosTime = dosTime(modified.time());
    entry.dosDate = dosDate(modified.date());
    entry.offset = quint32(_members.size());
    QByteArray packed = data.isEmpty() ? QByteArray() : deflate(data);
    const bool deflated = !packed.isEmpty() && packed.size() < data.size();
    entry.method = deflated ? kDeflated : kStored;
    if (!deflated)
        packed = data;
    entry.storedSize = quint32(packed.size());

    put32(_members, 0x04034b50);
    put16(_members, kVersion);
    putDescription(_members, entry);
    put16(_members, 0);  // no extra field
    _members.append(entry.name);
    _members.append(packed);
    _entries.append(entry);
}

QByteArray ZipWriter::archive() const
{
    QByteArray out = _members;
    const quint32 directoryStart = quint32(out.size());
    for (const Entry &e : _entries) {
        put32(out, 0x02014b50);
        put16(out, kVersion);  // made by
        put16(out, kVersion);  // needed
        putDescription(out, e);
        put16(out, 0);  // extra field
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, e.offset);
        out.append(e.name);
    }
    const quint32 directorySize = quint32(out.size()) - directoryStart;
    put32(out, 0x06054b50);
    put16(out, 0);  // this disk
    put16(out, 0);  // directory's disk
    put16(out, quint16(_entries.size()));
    put16(out, quint16(_entries.size()));
    put32(out, directorySize);
    put32(out, directoryStart);
    put16(out, 0);  // comment
    return out;
}

} // namespace torvel
