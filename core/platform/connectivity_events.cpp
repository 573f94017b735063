#include "core/platform/connectivity_events.h"

#include "core/platform/network_change_watch.h"
#include "core/platform/power_resume_filter.h"
#include "core/platform/resume_clock_watch.h"

#ifdef Q_OS_WIN
#include "core/platform/power_broadcast_win.h"
#endif

namespace torvel {

void ConnectivityEvents::setWatching(bool on)
{
    if (on == _watching)
        return;
    _watching = on;
    emit watchingChanged(on);
}

ConnectivityEvents *createPlatformConnectivityEvents(QObject *parent)
{
    auto *events = new ConnectivityEvents(parent);
    new NetworkChangeWatch(events);
#ifdef Q_OS_WIN
    new PowerResumeFilter(events, [](const QByteArray &eventType, void *message) {
        return eventType == "windows_generic_MSG" && win::isResumeBroadcast(message);
    });
#else
    new ResumeClockWatch(events);
#endif
    return events;
}

} // namespace torvel
