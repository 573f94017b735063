#include "core/vpn/core_job_win.h"

#include <windows.h>

namespace torvel::win {

namespace {

// One job for the whole run, created on first use. Not inheritable: a child holding a handle
// would keep the job (and the core) alive after the program.
HANDLE programJob()
{
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (!created)
            return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(created);
            return HANDLE(nullptr);
        }
        return created;
    }();
    return job;
}

} // namespace

bool addToKillOnCloseJob(unsigned long pid)
{
    const HANDLE job = programJob();
    if (!job)
        return false;
    const HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, pid);
    if (!process)
        return false;
    const BOOL added = AssignProcessToJobObject(job, process);
    CloseHandle(process);
    return added != FALSE;
}

} // namespace torvel::win
