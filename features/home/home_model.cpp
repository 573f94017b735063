#include "features/home/home_model.h"

namespace torvel {

HomeModel::HomeModel(QObject *parent)
    : PropertyPublisher(parent), _narrow(new HomeNarrowTexts(&_facts, this)), _wide(new HomeWideTexts(&_facts, this)),
      _busy(new HomeBusyTexts(&_facts, this))
{
    _ticker.setInterval(_tickerPeriod);
    _busyTicker.setInterval(100);
    connect(&_ticker, &QTimer::timeout, this, &HomeModel::_tick);
    connect(&_busyTicker, &QTimer::timeout, _busy, &HomeBusyTexts::tick);
    publishAll();
}

void HomeModel::setTimings(Timings t)
{
    _tickerPeriod = int(t.ticker.count());
    _ticker.setInterval(_tickerPeriod);
    _busyTicker.setInterval(int(t.busyTicker.count()));
}

void HomeModel::setServices(ConnectionServices *services)
{
    if (!followServices(this, _services, services, &HomeModel::refresh))
        return;
    refresh();
}

void HomeModel::setWindowWidth(qreal w)
{
    if (qFuzzyCompare(_facts.width, w))
        return;
    _facts.width = w;
    refresh();
}

void HomeModel::setWindowHeight(qreal h)
{
    if (qFuzzyCompare(_facts.height, h))
        return;
    _facts.height = h;
    refresh();
}

void HomeModel::refresh()
{
    if (_services) {
        _facts.tunnel = _services->tunnel();
        _facts.session = _services->session();
    }
    followTickers();
    // The wide layout asks for its node list once in its life; one that appears anew asks again.
    if (presentation() != QLatin1String("wide"))
        _wideRequested = false;
    else if (!_wideRequested && _services)
        loadWideNodes();
    publishAll();
}

void HomeModel::publishAll()
{
    publish();
    _narrow->refresh();
    _wide->refresh();
    _busy->refresh();
}

void HomeModel::followTickers()
{
    // The tickers only move the elapsed times on: none runs while the window is off screen, and
    // showing it again publishes at once from the start times.
    const bool onScreen = !_services || _services->windowShown();
    _ensureTicker(onScreen && connected());
    _ensureTicker(onScreen && (connected() || busy()));
    // Connected, a rate sample publishes every second: the ticker only fills in when none has
    // come for a little longer than that, so the elapsed time does not move twice a second.
    if (connected() && _ticker.isActive())
        _ticker.start(_tickerPeriod + _tickerPeriod / 4);
    if (onScreen && busy()) {
        if (!_busyTicker.isActive())
            _busyTicker.start();
    } else {
        _busyTicker.stop();
    }
}

void HomeModel::_ensureTicker(bool on)
{
    if (on && !_ticker.isActive())
        _ticker.start(_tickerPeriod);
    else if (!on)
        _ticker.stop();
}

void HomeModel::_tick()
{
    _ticker.setInterval(_tickerPeriod);
    _narrow->tick();
    _wide->tick();
}

void HomeModel::loadWideNodes()
{
    _facts.wideNodes.clear();
    _facts.wideError.reset();
    _wideRequested = true;
    QPointer<ConnectionServices> svc(_services);
    if (!svc)
        return;
    [](QPointer<HomeModel> self, QPointer<ConnectionServices> svc) -> QCoro::Task<void> {
        try {
            std::vector<Json> nodes = co_await svc->listNodes();
            if (!self)
                co_return;
            self->_facts.wideNodes = std::move(nodes);
            self->_facts.wideError.reset();
        } catch (...) {
            if (!self || !svc)
                co_return;
            self->_facts.wideError = svc->userMessage(std::current_exception());
        }
        self->_wide->refresh();
    }(QPointer<HomeModel>(this), svc);
}

QString HomeModel::presentation() const
{
    if (busy())
        return QStringLiteral("busy");
    return busyWide() ? QStringLiteral("wide") : QStringLiteral("narrow");
}

void HomeModel::primaryAction()
{
    if (!_services || busy())
        return;
    if (connected())
        _services->disconnectTunnel();
    else
        _services->autoConnect();
}

void HomeModel::retry()
{
    if (_services)
        _services->connectWith(_facts.tunnel.protocol);
}

void HomeModel::wideAction()
{
    if (!_services)
        return;
    if (connected())
        _services->disconnectTunnel();
    else
        _services->connectWith(_facts.tunnel.protocol);
}

void HomeModel::cancelConnecting()
{
    if (_services)
        _services->disconnectTunnel();
}

void HomeModel::pickRoutingMode(const QString &mode)
{
    if (_services)
        _services->setRoutingMode(mode);
}

} // namespace torvel
