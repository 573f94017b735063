#include "core/platform/power_resume_filter.h"

#include "core/platform/connectivity_events.h"

#include <QCoreApplication>

namespace torvel {

PowerResumeFilter::PowerResumeFilter(ConnectivityEvents *events, Recognizer isResume)
    : QObject(events), _events(events), _isResume(std::move(isResume))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PowerResumeFilter::~PowerResumeFilter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool PowerResumeFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!_events || !_events->watching() || !_isResume(eventType, message))
        return false;
    if (_sinceLast.isValid() && _sinceLast.elapsed() < 2000)
        return false;
    _sinceLast.start();
    emit _events->resumed();
    return false;
}

} // namespace torvel
