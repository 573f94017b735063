#include "echo_request.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace torvel::test {

bool sendEchoRequest(const char *address, int bytes)
{
    unsigned char packet[1024] = {};
    if (bytes < 8 || bytes > int(sizeof packet) || bytes % 2 != 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (inet_pton(AF_INET, address, &to.sin_addr) != 1)
        return false;
    const int sock = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (sock < 0)
        return false;
    packet[0] = ICMP_ECHO;
    std::uint32_t sum = 0;
    for (int n = 0; n < bytes; n += 2)
        sum += (packet[n] << 8) | packet[n + 1];
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    packet[2] = static_cast<unsigned char>(~sum >> 8);
    packet[3] = static_cast<unsigned char>(~sum & 0xff);
    const bool ok = ::sendto(sock, packet, static_cast<size_t>(bytes), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) > 0;
    ::close(sock);
    return ok;
}

} // namespace torvel::test
