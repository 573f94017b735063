#include "features/welfare/bounded_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace torvel {

QImage decodeBoundedPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > PictureLimits::kMaxBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > PictureLimits::kMaxSide || size.height() > PictureLimits::kMaxSide
        || qint64(size.width()) * size.height() > PictureLimits::kMaxPixels)
        return {};
    return reader.read();
}

QImage loadBoundedPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > PictureLimits::kMaxBytes)
        return {};
    return decodeBoundedPicture(file.read(PictureLimits::kMaxBytes + 1));
}

} // namespace torvel
