#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace torvel {

// Promotion pictures come from the service: a small compressed file can describe a picture of
// gigabytes. These are the most a picture may take before it is decoded.
struct PictureLimits {
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;  // the file as downloaded
    static constexpr int kMaxSide = 4096;                 // pixels, either side
    static constexpr qint64 kMaxPixels = 4096LL * 1024;   // 16 MiB decoded at 32 bits a pixel
};

// The picture in `bytes`, decoded only when its header names a size within PictureLimits (a
// format that does not tell its size before decoding is refused too); a null image otherwise.
QImage decodeBoundedPicture(const QByteArray &bytes);

// A local picture (an absolute path or ":/…" resource) read through the same limits.
QImage loadBoundedPicture(const QString &path);

} // namespace torvel
