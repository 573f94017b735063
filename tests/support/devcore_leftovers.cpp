#include "devcore_leftovers.h"

#include <QTest>

#include "core/vpn/engine_host_linux.h"

#include <csignal>

namespace torvel::test {

bool killCoresLeft(const QString &corePath, int timeoutMs)
{
    for (qint64 pid : LinuxEngineHost::processesRunning(corePath))
        ::kill(pid_t(pid), SIGKILL);
    return QTest::qWaitFor([&] { return LinuxEngineHost::processesRunning(corePath).isEmpty(); }, timeoutMs);
}

} // namespace torvel::test
