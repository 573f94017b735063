#pragma once

#include <array>
#include <chrono>

namespace torvel {

// Every wait, deadline, pause and period of the tunnel controller and its monitoring in one
// place. The defaults are the product's values; tests shorten them without touching the logic.
struct TunnelTimings {
    using ms = std::chrono::milliseconds;

    // connect
    ms connectRequest{20000};     // wait for the service's connect answer
    ms engineStart{15000};        // wait for the engine to bring the tunnel up
    ms attemptDeadline{25000};    // whole attempt, checked at each stage boundary
    ms settlePause{600};          // after the egress check, before reading the core's error
    ms minimumHold{3000};         // connecting / disconnecting shown at least this long
    ms autoConnectBudget{30000};  // autoConnect stops trying new protocols after this
    ms reconnectPause{300};       // between disconnect and connect in reconnect

    // probes
    ms probeConnect{4000};        // egress / exit-address: connection establishment
    ms probeResponse{5000};       // egress / exit-address: waiting for the answer
    ms egressPassPause{900};      // between the two egress passes
    ms latencyConnect{3000};      // TCP connect of the latency measurement

    // periodic monitoring
    ms heartbeatPeriod{60000};
    ms livenessPeriod{15000};
    ms ratePeriod{1000};

    // keeping the tunnel up
    std::array<ms, 3> autoReconnectPauses{ms(2000), ms(5000), ms(15000)};  // before each attempt
};

} // namespace torvel
