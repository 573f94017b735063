#include "core/logging/program_log.h"

#include "core/logging/rotating_log_file.h"
#include "core/logging/secret_mask.h"
#include "core/storage/app_dirs.h"
#include "core/vpn/engine_log.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace torvel {

namespace {

// Messages arrive from any thread (Qt's own workers log too), so the file sits behind a mutex:
// the one lock of the program, held only while a line is written.
struct InstalledLog {
    QMutex mutex;
    std::unique_ptr<RotatingLogFile> file;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

InstalledLog &installedLog()
{
    static InstalledLog log;
    return log;
}

// Set while this thread writes a message: anything the writing itself logs is not fed back.
thread_local bool t_writing = false;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "debug";
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    InstalledLog &log = installedLog();
    if (t_writing)
        return;
    t_writing = true;
    QString safe = redactLogText(message.size() > ProgramLog::kMaxMessageChars
                                     ? message.left(ProgramLog::kMaxMessageChars) + QStringLiteral(" …")
                                     : message);
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&log.mutex);
        if (log.file)
            log.file->append(ProgramLog::formatLine(std::chrono::system_clock::now(), type, context.category, safe));
        previous = log.previous;
    }
    t_writing = false;
    if (previous)
        previous(type, context, safe);
}

} // namespace

QString ProgramLog::defaultPath() { return appDataFile(QStringLiteral("torvel.log")); }

QString ProgramLog::formatLine(std::chrono::system_clock::time_point when, QtMsgType type, const char *category,
                               const QString &message)
{
    return EngineLog::timestamp(when) + QStringLiteral("  ") + QLatin1String(levelName(type)) + QStringLiteral("  ")
        + QLatin1String(category ? category : "default") + QStringLiteral("  ") + message + QLatin1Char('\n');
}

void ProgramLog::install(const QString &path, qint64 rotateBytes)
{
    InstalledLog &log = installedLog();
    auto file = std::make_unique<RotatingLogFile>(path.isEmpty() ? defaultPath() : path, rotateBytes, kKeptFiles);
    QMutexLocker lock(&log.mutex);
    log.file = std::move(file);
    if (!log.installed) {
        log.previous = qInstallMessageHandler(handleMessage);
        log.installed = true;
    }
}

void ProgramLog::uninstall()
{
    InstalledLog &log = installedLog();
    QMutexLocker lock(&log.mutex);
    if (!log.installed)
        return;
    qInstallMessageHandler(log.previous);
    log.previous = nullptr;
    log.installed = false;
    log.file.reset();
}

QStringList ProgramLog::files()
{
    InstalledLog &log = installedLog();
    QString path;
    {
        QMutexLocker lock(&log.mutex);
        if (log.file)
            path = log.file->path();
    }
    return RotatingLogFile::existingFiles(path.isEmpty() ? defaultPath() : path, kKeptFiles);
}

} // namespace torvel
