#pragma once

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace torvel::test {

// A loopback listener that accepts and closes every connection on a thread of its own, so its
// queue never fills however many probes arrive and however busy the test's UI thread is.
class LoopbackAcceptor {
public:
    LoopbackAcceptor()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(_fd, SOMAXCONN);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&a), &len);
        _port = ntohs(a.sin_port);
        _thread = std::thread([fd = _fd] {
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c >= 0)
                    ::close(c);
                else if (errno != EINTR && errno != ECONNABORTED)
                    return;   // the listener was shut down
            }
        });
    }
    ~LoopbackAcceptor()
    {
        ::shutdown(_fd, SHUT_RDWR);
        _thread.join();
        ::close(_fd);
    }
    LoopbackAcceptor(const LoopbackAcceptor &) = delete;
    LoopbackAcceptor &operator=(const LoopbackAcceptor &) = delete;

    quint16 port() const { return _port; }

private:
    int _fd = -1;
    quint16 _port = 0;
    std::thread _thread;
};

} // namespace torvel::test

#else
namespace torvel::test {

// Only the Linux-only probing scenes use it (see Blackhole).
class LoopbackAcceptor {
public:
    quint16 port() const { return 0; }
};

} // namespace torvel::test
#endif
