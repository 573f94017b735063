#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace devcore {

// A kernel TUN interface owned by this process: it exists while the object lives.
class TunDevice {
public:
    // Creates the interface, sets the IPv4 addresses and the MTU and brings it up. On failure
    // answers null and an error text like the real core's ("operation not permitted").
    static std::unique_ptr<TunDevice> create(const std::string &name, const std::vector<std::string> &addresses,
                                             int mtu, std::string &error);
    ~TunDevice();

    const std::string &name() const { return _name; }

private:
    TunDevice(int fd, std::string name);
    // Reads what the system sends into the interface and drops it; answers ICMP echo requests.
    void pump();

    int _fd;
    std::string _name;
    std::atomic<bool> _stop{false};
    std::thread _reader;
};

struct Counters {
    std::int64_t rxBytes = 0;   // written by us into the system: the download
    std::int64_t txBytes = 0;   // sent by the system into the interface: the upload
};

// The interface's byte counters from /proc/net/dev, which (unlike /sys/class/net) always shows
// the network namespace of this process.
Counters readCounters(const std::string &interfaceName);

} // namespace devcore
