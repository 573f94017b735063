/*
 * On Linux, compares the user id the kernel reports for the socket's peer with this process's
 * effective one; elsewhere accepts without asking.
 */
#include "runner/peer_user.h"

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace torvel::runner {

bool peerIsThisUser(qintptr descriptor)
{
#ifdef Q_OS_LINUX
    ucred peer{};
    socklen_t size = sizeof peer;
    // A failed query counts as another user.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
#else
    Q_UNUSED(descriptor);
    return true;
#endif
}

} // namespace torvel::runner
