#include "core/vpn/rate_sampler.h"

#include "core/vpn/bounded_wait.h"
#include "core/vpn/periodic_timer.h"
#include "core/vpn/vpn_engine.h"

#include <QPointer>

#include <algorithm>

namespace torvel {

namespace {

constexpr qint64 kRateCap = 1073741824;  // 1 GiB/s: anything above is a counter glitch
constexpr int kRateHistory = 30;

} // namespace

RateSampler::RateSampler(VpnEngine *engine, const TunnelTimings *timings, QObject *parent)
    : QObject(parent), _engine(engine), _timings(timings)
{
}

void RateSampler::start()
{
    _started = true;
    reset();
    if (_shown)
        runTimer();
}

void RateSampler::stop()
{
    _started = false;
    reset();
}

void RateSampler::setShown(bool shown)
{
    if (shown == _shown)
        return;
    _shown = shown;
    if (!_started)
        return;
    // Figures from before the pause would pass for current ones: the history starts over.
    reset();
    if (shown) {
        runTimer();
        // This sample records the totals; the next one gives the rates.
        runDetached(sample(_generation));
    }
    emit changed();
}

void RateSampler::reset()
{
    dropTimer(_timer);
    ++_generation;  // a sample still on its way belongs to no one
    _lastDownTotal = 0;
    _lastUpTotal = 0;
    _downRate = 0;
    _upRate = 0;
    _samples.clear();
}

void RateSampler::runTimer()
{
    _timer = startPeriodicTimer(this, _timings->ratePeriod, [this](QTimer *) { runDetached(sample(_generation)); });
}

QCoro::Task<void> RateSampler::sample(quint64 generation)
{
    QPointer<RateSampler> self(this);
    const std::optional<TrafficTotals> totals = co_await _engine->trafficStats();
    // A sample that arrives after the sampler was stopped or restarted belongs to no one.
    if (!self || generation != _generation || !totals)
        co_return;
    const std::int64_t down = totals->download;
    const std::int64_t up = totals->upload;
    if (_lastDownTotal > 0 || _lastUpTotal > 0) {
        // A core restart resets its totals; that shows as one sample of 0, never a negative rate.
        _downRate = std::clamp<qint64>(down - _lastDownTotal, 0, kRateCap);
        _upRate = std::clamp<qint64>(up - _lastUpTotal, 0, kRateCap);
        _samples.append(_downRate);
        while (_samples.size() > kRateHistory)
            _samples.removeFirst();
        runDetached(_engine->logDiag(QStringLiteral("probe down=%1 up=%2").arg(_downRate).arg(_upRate)));
        emit changed();
    }
    _lastDownTotal = down;
    _lastUpTotal = up;
}

} // namespace torvel
