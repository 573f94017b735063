#include "core/platform/network_change_watch.h"

#include "core/platform/connectivity_events.h"

namespace torvel {

namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

} // namespace

NetworkChangeWatch::NetworkChangeWatch(ConnectivityEvents *events) : QObject(events), _events(events)
{
    connect(events, &ConnectivityEvents::watchingChanged, this, &NetworkChangeWatch::watch);
    watch(events->watching());
}

bool NetworkChangeWatch::isSwitch(const Snapshot &before, const Snapshot &after)
{
    // Back online after being cut off. From "unknown" it is only the backend's first word.
    const bool wasCutOff = before.reachability == Reachability::Disconnected
                           || before.reachability == Reachability::Local
                           || before.reachability == Reachability::Site;
    if (wasCutOff && after.reachability == Reachability::Online)
        return true;
    return before.medium != Medium::Unknown && after.medium != Medium::Unknown && before.medium != after.medium;
}

void NetworkChangeWatch::watch(bool on)
{
    if (on && !_loadTried) {
        _loadTried = true;
        if (QNetworkInformation::loadDefaultBackend())
            _info = QNetworkInformation::instance();
        if (_info) {
            connect(_info, &QNetworkInformation::reachabilityChanged, this, &NetworkChangeWatch::seen);
            connect(_info, &QNetworkInformation::transportMediumChanged, this, &NetworkChangeWatch::seen);
        }
    }
    _last = now();
}

NetworkChangeWatch::Snapshot NetworkChangeWatch::now() const
{
    if (!_info)
        return {};
    return {_info->reachability(), _info->transportMedium()};
}

void NetworkChangeWatch::seen()
{
    const Snapshot before = _last;
    _last = now();
    if (_events && _events->watching() && isSwitch(before, _last))
        emit _events->networkChanged();
}

} // namespace torvel
