#include "node_listeners.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace torvel::devservice {

NodeListeners::~NodeListeners()
{
    stop();
    for (int fd : _listening)
        ::close(fd);
    for (int fd : _reserved)
        ::close(fd);
}

int NodeListeners::open(const std::string &host, int port, bool closed)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("node host must be an IPv4 address: " + host);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        const std::string err = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("cannot bind node port " + host + ":" + std::to_string(port) + ": " + err);
    }
    if (!closed && ::listen(fd, 64) != 0) {
        const std::string err = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("cannot listen on node port: " + err);
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    (closed ? _reserved : _listening).push_back(fd);
    return ntohs(addr.sin_port);
}

void NodeListeners::start()
{
    if (_thread.joinable() || _listening.empty())
        return;
    if (::pipe2(_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    _thread = std::thread([this] { loop(); });
}

void NodeListeners::stop()
{
    if (!_thread.joinable())
        return;
    _stop = true;
    const char c = 'x';
    [[maybe_unused]] auto n = ::write(_wake[1], &c, 1);
    _thread.join();
    ::close(_wake[0]);
    ::close(_wake[1]);
}

void NodeListeners::loop()
{
    std::vector<pollfd> fds;
    fds.push_back({_wake[0], POLLIN, 0});
    for (int fd : _listening)
        fds.push_back({fd, POLLIN, 0});
    while (!_stop) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            while (true) {
                const int c = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    break;
                ::close(c);
            }
        }
    }
}

} // namespace torvel::devservice
