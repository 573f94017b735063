#pragma once

#include <QtTest>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace torvel::test {

// A loopback listening socket whose accept queue is full: further connection attempts get no
// answer (the kernel drops their SYNs), like a node that is down behind a firewall.
class Blackhole {
public:
    static constexpr bool kAvailable = true;

    Blackhole()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(_fd, 0);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&a), &len);
        _port = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
            _fillers.push_back(c);
        }
        QTest::qWait(50);  // let the fillers' handshakes complete
    }
    ~Blackhole()
    {
        for (int c : _fillers)
            ::close(c);
        ::close(_fd);
    }
    Blackhole(const Blackhole &) = delete;
    Blackhole &operator=(const Blackhole &) = delete;

    quint16 port() const { return _port; }

private:
    int _fd = -1;
    quint16 _port = 0;
    std::vector<int> _fillers;
};

} // namespace torvel::test

#else
namespace torvel::test {

// Windows refuses a connection to a full accept queue at once instead of leaving it unanswered,
// so no loopback port can play a dead node there.
class Blackhole {
public:
    static constexpr bool kAvailable = false;
    quint16 port() const { return 0; }
};

} // namespace torvel::test
#endif

#define TORVEL_NEEDS_BLACKHOLE() \
    if (!test::Blackhole::kAvailable) \
        QSKIP("needs a loopback port that leaves connection attempts unanswered (Linux only)")
