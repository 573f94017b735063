#pragma once

#include "core/logging/rotating_log_file.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

namespace torvel {

// The engine's plain-text log ("winbox.log"): one line per event, local time with milliseconds
// (and microseconds when they are not zero), two blanks, the message. Appended as UTF-8.
// The rate sampler alone writes two lines a second while connected, so the file is rotated once
// it passes `rotateBytes`: the current file becomes "winbox.log.1" (one previous file is kept).
// Failures are swallowed: logging never disturbs the engine.
class EngineLog {
public:
    static constexpr std::int64_t kDefaultRotateBytes = 5 * 1024 * 1024;
    static constexpr int kKeptFiles = 2;

    explicit EngineLog(QString filePath, std::int64_t rotateBytes = kDefaultRotateBytes);

    void append(const QString &message);
    QString filePath() const { return _file.path(); }
    // The files of this log that exist, newest first.
    QStringList files() const { return RotatingLogFile::existingFiles(_file.path(), kKeptFiles); }

    // "2026-12-17T10:00:00.123" or "2026-12-17T10:00:00.123456" (microseconds only when not zero).
    static QString timestamp(std::chrono::system_clock::time_point when);
    static QString formatLine(std::chrono::system_clock::time_point when, const QString &message);

private:
    RotatingLogFile _file;
};

} // namespace torvel
