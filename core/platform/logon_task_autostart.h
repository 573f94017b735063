#pragma once

#include "core/platform/autostart.h"
#include "core/platform/process_runner.h"

#include <QByteArray>

#include <chrono>

namespace torvel {

// Windows: a scheduled task that starts the program when the user logs on, kept with schtasks.
// A Run value under HKCU\Software\Microsoft\Windows\CurrentVersion\Run would not do: the program
// asks for administrator rights, and Windows silently skips Run entries that need them. The task
// runs it with the user's highest rights instead, without a prompt, and without the task
// defaults that do not suit a program that runs for days (no start on battery, stopped after
// three days, below-normal priority). The task counts as on while it exists and neither it nor
// its logon trigger is disabled (Task Scheduler's own switches).
class LogonTaskAutostart final : public Autostart {
public:
    // `program`: the executable (native separators); `user`: DOMAIN\name of the signed-in user;
    // `tempDir`: where the task's definition is written for schtasks to read.
    LogonTaskAutostart(ProcessRunner &runner, QString program, QString user, QString tempDir);

    // The user's own task, so that every user of the machine has one of their own.
    QString taskName() const;
    // The task's definition, as schtasks /Create /XML takes it (UTF-16 with byte order mark).
    static QByteArray taskDefinition(const QString &program, const QString &user);
    // What `schtasks /Query /XML` printed: whether the task and its logon trigger are enabled.
    static bool definitionEnabled(const QByteArray &queryOutput);

    QCoro::Task<bool> enabled() override;
    QCoro::Task<bool> setEnabled(bool on) override;

    static constexpr std::chrono::milliseconds kTimeout{15000};

private:
    QCoro::Task<ProcessResult> query();
    QCoro::Task<bool> create();
    QCoro::Task<bool> remove();

    ProcessRunner &_runner;
    QString _program;
    QString _user;
    QString _tempDir;
};

} // namespace torvel
