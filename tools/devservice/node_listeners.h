#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace torvel::devservice {

// Small TCP listeners standing in for the nodes, so the client's latency probes connect to
// something real. Each accepted connection is closed at once. A "closed" port is bound but
// never listened on: connections are refused and no other program can take the port.
class NodeListeners {
public:
    NodeListeners() = default;
    ~NodeListeners();
    NodeListeners(const NodeListeners &) = delete;
    NodeListeners &operator=(const NodeListeners &) = delete;

    // Returns the bound port (the system's choice when port is 0). Throws on failure.
    int open(const std::string &host, int port, bool closed);
    void start();
    void stop();

private:
    void loop();

    std::vector<int> _listening;
    std::vector<int> _reserved;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _stop {false};
    std::thread _thread;
};

} // namespace torvel::devservice
