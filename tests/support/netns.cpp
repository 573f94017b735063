#include "netns.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvel::test {

namespace {

QString g_reason = QStringLiteral("enterPrivateNetns() was not called");

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString enterPrivateNetns()
{
    static bool done = false;
    if (done)
        return g_reason;
    done = true;
    if (::unshare(CLONE_NEWNET) != 0) {
        g_reason = errnoText("unshare(CLONE_NEWNET)") + QStringLiteral(" (needs root or CAP_SYS_ADMIN)");
        return g_reason;
    }
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (sock < 0 || ::ioctl(sock, SIOCGIFFLAGS, &ifr) < 0) {
        g_reason = errnoText("loopback flags");
    } else {
        ifr.ifr_flags |= IFF_UP;
        g_reason = ::ioctl(sock, SIOCSIFFLAGS, &ifr) < 0 ? errnoText("loopback up") : QString();
    }
    if (sock >= 0)
        ::close(sock);
    if (g_reason.isEmpty()) {
        const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            g_reason = errnoText("/dev/net/tun");
        else
            ::close(fd);
    }
    return g_reason;
}

QString netnsUnavailableReason()
{
    return g_reason;
}

} // namespace torvel::test
