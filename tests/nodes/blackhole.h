#pragma once

#include <QtTest>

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
