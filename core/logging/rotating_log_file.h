#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace torvel {

// An append-only text file that is rotated once it passes `rotateBytes`: "x.log" becomes
// "x.log.1", "x.log.1" becomes "x.log.2" and so on; `keptFiles` files exist at most (the current
// one included). Failures are swallowed: a log never disturbs what it records.
class RotatingLogFile {
public:
    RotatingLogFile(QString path, qint64 rotateBytes, int keptFiles);

    // Appends `text` as UTF-8 and makes it reach the disk at once.
    void append(const QString &text);
    QString path() const { return _path; }

    // The files of the log at `path` that exist, newest first.
    static QStringList existingFiles(const QString &path, int keptFiles);

private:
    bool openIfNeeded();
    void rotate();

    QString _path;
    qint64 _rotateBytes;
    int _keptFiles;
    QFile _file;
};

} // namespace torvel
