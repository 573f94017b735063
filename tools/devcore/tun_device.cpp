#include "tun_device.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devcore {

namespace {

std::string errnoText()
{
    std::string text = std::strerror(errno);
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool setIpv4(int sock, const char *ifname, const std::string &prefix, std::string &error)
{
    const auto slash = prefix.find('/');
    const std::string address = prefix.substr(0, slash);
    const int bits = slash == std::string::npos ? 32 : std::stoi(prefix.substr(slash + 1));
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, ifname, IFNAMSIZ - 1);
    auto *sin = reinterpret_cast<sockaddr_in *>(&ifr.ifr_addr);
    sin->sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &sin->sin_addr) != 1) {
        error = "invalid address: " + prefix;
        return false;
    }
    if (ioctl(sock, SIOCSIFADDR, &ifr) < 0) {
        error = "set address: " + errnoText();
        return false;
    }
    sin->sin_addr.s_addr = bits == 0 ? 0 : htonl(0xffffffffu << (32 - bits));
    if (ioctl(sock, SIOCSIFNETMASK, &ifr) < 0) {
        error = "set netmask: " + errnoText();
        return false;
    }
    return true;
}

std::uint16_t checksum(const unsigned char *data, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t n = 0; n + 1 < length; n += 2)
        sum += (data[n] << 8) | data[n + 1];
    if (length % 2)
        sum += data[length - 1] << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

} // namespace

std::unique_ptr<TunDevice> TunDevice::create(const std::string &name, const std::vector<std::string> &addresses,
                                             int mtu, std::string &error)
{
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = "open /dev/net/tun: " + errnoText();
        return nullptr;
    }
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) < 0) {
        error = errnoText();
        close(fd);
        return nullptr;
    }
    std::unique_ptr<TunDevice> device(new TunDevice(fd, ifr.ifr_name));

    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    auto fail = [&](const std::string &text) {
        error = text;
        close(sock);
        return nullptr;
    };
    if (sock < 0)
        return fail("socket: " + errnoText());
    ifreq req{};
    std::strncpy(req.ifr_name, device->_name.c_str(), IFNAMSIZ - 1);
    req.ifr_mtu = mtu;
    if (ioctl(sock, SIOCSIFMTU, &req) < 0)
        return fail("set mtu: " + errnoText());
    for (const std::string &prefix : addresses) {
        // IPv6 prefixes are not configured: the client writes IPv4 only and rejects IPv6.
        if (prefix.find(':') != std::string::npos)
            continue;
        if (!setIpv4(sock, device->_name.c_str(), prefix, error)) {
            close(sock);
            return nullptr;
        }
    }
    if (ioctl(sock, SIOCGIFFLAGS, &req) < 0)
        return fail("get flags: " + errnoText());
    req.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (ioctl(sock, SIOCSIFFLAGS, &req) < 0)
        return fail("bring up: " + errnoText());
    close(sock);
    device->_reader = std::thread([d = device.get()] { d->pump(); });
    return device;
}

TunDevice::TunDevice(int fd, std::string name) : _fd(fd), _name(std::move(name)) {}

TunDevice::~TunDevice()
{
    _stop = true;
    if (_reader.joinable())
        _reader.join();
    close(_fd);   // a non-persistent TUN interface disappears with its last descriptor
}

void TunDevice::pump()
{
    unsigned char packet[65536];
    while (!_stop) {
        pollfd p{_fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(_fd, packet, sizeof packet);
        if (n < 28 || (packet[0] >> 4) != 4)
            continue;
        const std::size_t ihl = (packet[0] & 0x0f) * 4u;
        // ICMP echo request: answer it so the download counter moves too.
        if (packet[9] != 1 || static_cast<std::size_t>(n) < ihl + 8 || packet[ihl] != 8)
            continue;
        unsigned char src[4];
        std::memcpy(src, packet + 12, 4);
        std::memcpy(packet + 12, packet + 16, 4);
        std::memcpy(packet + 16, src, 4);
        packet[10] = packet[11] = 0;
        const std::uint16_t ipSum = checksum(packet, ihl);
        packet[10] = ipSum >> 8;
        packet[11] = ipSum & 0xff;
        packet[ihl] = 0;
        packet[ihl + 2] = packet[ihl + 3] = 0;
        const std::uint16_t icmpSum = checksum(packet + ihl, static_cast<std::size_t>(n) - ihl);
        packet[ihl + 2] = icmpSum >> 8;
        packet[ihl + 3] = icmpSum & 0xff;
        [[maybe_unused]] const ssize_t written = write(_fd, packet, static_cast<std::size_t>(n));
    }
}

Counters readCounters(const std::string &interfaceName)
{
    Counters counters;
    std::ifstream in("/proc/net/dev");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        if (name != interfaceName)
            continue;
        std::istringstream fields(line.substr(colon + 1));
        std::int64_t value[9] = {};
        for (auto &v : value)
            fields >> v;
        counters.rxBytes = value[0];
        counters.txBytes = value[8];
    }
    return counters;
}

} // namespace devcore
