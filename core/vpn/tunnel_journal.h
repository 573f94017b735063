#pragma once

#include "core/vpn/tunnel_state.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace torvel {

class TunnelController;

// Writes each change of the tunnel's state to the program log (torvel.vpn) with what a support
// desk asks first: node, protocol, routing mode and, on failure, the message the user saw.
class TunnelJournal : public QObject {
    Q_OBJECT
public:
    explicit TunnelJournal(TunnelController *tunnel, QObject *parent = nullptr);

private:
    void record();

    QPointer<TunnelController> _tunnel;
    std::optional<TunnelState> _last;
};

} // namespace torvel
