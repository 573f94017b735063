#include "core/logging/rotating_log_file.h"

#include <QDir>
#include <QFileInfo>

namespace torvel {

namespace {

QString numbered(const QString &path, int index)
{
    return index == 0 ? path : path + QLatin1Char('.') + QString::number(index);
}

} // namespace

RotatingLogFile::RotatingLogFile(QString path, qint64 rotateBytes, int keptFiles)
    : _path(std::move(path)), _rotateBytes(rotateBytes), _keptFiles(qMax(1, keptFiles))
{
}

QStringList RotatingLogFile::existingFiles(const QString &path, int keptFiles)
{
    QStringList files;
    for (int i = 0; i < keptFiles; ++i) {
        if (QFileInfo::exists(numbered(path, i)))
            files << numbered(path, i);
    }
    return files;
}

bool RotatingLogFile::openIfNeeded()
{
    if (_file.isOpen())
        return true;
    QDir().mkpath(QFileInfo(_path).absolutePath());
    _file.setFileName(_path);
    return _file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void RotatingLogFile::rotate()
{
    // Closed first: Windows renames no open file.
    _file.close();
    QFile::remove(numbered(_path, _keptFiles - 1));
    for (int i = _keptFiles - 2; i >= 0; --i)
        QFile::rename(numbered(_path, i), numbered(_path, i + 1));
}

void RotatingLogFile::append(const QString &text)
{
    if (_path.isEmpty())
        return;
    const qint64 size = _file.isOpen() ? _file.size() : QFileInfo(_path).size();
    if (size > _rotateBytes)
        rotate();
    if (!openIfNeeded())
        return;
    _file.write(text.toUtf8());
    _file.flush();
}

} // namespace torvel
