#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>

namespace torvel {

// The program's own log, "torvel.log" in the data folder: every message that passes the logging
// rules (QT_LOGGING_RULES and friends), one line each with local time, level and category:
//     2026-12-18T09:15:02.114  info  torvel.net  GET /v1/nodes 200 (84 ms)
// The file is rotated past 2 MiB and three files are kept. Every message also goes on to the
// handler installed before (the console), and both see it with secrets masked.
class ProgramLog {
public:
    static constexpr qint64 kRotateBytes = 2 * 1024 * 1024;
    static constexpr int kKeptFiles = 3;
    // A longer message is cut here: one runaway message must not push the history out.
    static constexpr qsizetype kMaxMessageChars = 16 * 1024;

    // Starts writing every message to the log at `path` (the default file when empty). Replaces an
    // earlier install of this log; the program calls it once at start.
    static void install(const QString &path = QString(), qint64 rotateBytes = kRotateBytes);
    // Stops writing and gives the console back its handler.
    static void uninstall();

    // "torvel.log" in the data folder.
    static QString defaultPath();
    // The log files that exist, newest first (the installed log's, or the default one's).
    static QStringList files();

    static QString formatLine(std::chrono::system_clock::time_point when, QtMsgType type,
                              const char *category, const QString &message);
};

} // namespace torvel
