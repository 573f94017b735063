#pragma once

#include "core/vpn/tunnel_timings.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <cstdint>

class QTimer;

namespace torvel {

class VpnEngine;

// Reads the core's traffic counters every rate period while a tunnel is up and the rates are
// shown (the window is on screen): the download and upload rates of the last period and the
// history of the last 30 download rates. Hidden, the figures are cleared and the sampler waits;
// shown again, it samples at once (the rates come from the next sample).
class RateSampler : public QObject {
    Q_OBJECT
public:
    RateSampler(VpnEngine *engine, const TunnelTimings *timings, QObject *parent = nullptr);

    // The tunnel is up / gone: sampling starts (when shown) / stops, and the figures start over.
    void start();
    void stop();
    bool shown() const { return _shown; }
    void setShown(bool shown);
    // The timer runs (started and shown).
    bool running() const { return _timer != nullptr; }

    qint64 downRate() const { return _downRate; }
    qint64 upRate() const { return _upRate; }
    const QList<qint64> &samples() const { return _samples; }

signals:
    // New rates, or the figures were cleared because the rates were hidden or shown.
    void changed();

private:
    void reset();
    void runTimer();
    QCoro::Task<void> sample(quint64 generation);

    VpnEngine *_engine;
    const TunnelTimings *_timings;
    QTimer *_timer = nullptr;
    quint64 _generation = 0;
    bool _started = false;
    bool _shown = true;
    std::int64_t _lastDownTotal = 0;
    std::int64_t _lastUpTotal = 0;
    qint64 _downRate = 0;
    qint64 _upRate = 0;
    QList<qint64> _samples;
};

} // namespace torvel
