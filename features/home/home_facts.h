#pragma once

#include "features/home/home_format.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

namespace torvel {

// What every text of the home screen is made from: the tunnel and the session as the services
// last reported them, the window's size, the clock, and the wide layout's node list.
struct HomeFacts {
    home::TunnelFacts tunnel;
    home::SessionFacts session;
    qreal width = 0;
    qreal height = 0;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // The wide layout's node list (asked for once in its life), or the worded reason it failed.
    std::vector<Json> wideNodes;
    std::optional<QString> wideError;

    QDateTime now() const { return clock(); }
    bool connected() const { return tunnel.connected(); }
    bool busy() const { return tunnel.busy(); }
    bool failed() const { return tunnel.state == home::TunnelState::failed; }
    bool compactDial() const { return height < 820; }
    bool wide() const { return width >= 900; }
};

} // namespace torvel
