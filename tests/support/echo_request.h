#pragma once

namespace torvel::test {

// Sends one ICMP echo request of `bytes` bytes (ICMP header included, at most 1024) to the IPv4
// `address`, through a raw socket (root or CAP_NET_RAW). The stand-in core answers those that
// reach its adapter, which moves the adapter's download counter. False when it could not be sent.
bool sendEchoRequest(const char *address, int bytes = 64);

} // namespace torvel::test
