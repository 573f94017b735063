#pragma once

#include "features/home/home_busy_texts.h"
#include "features/home/home_facts.h"
#include "features/home/home_narrow_texts.h"
#include "features/home/home_wide_texts.h"
#include "features/home/property_publisher.h"
#include "services/connection_services.h"

#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace torvel {

// The home screen's view model: which presentation shows, the flags every presentation shares,
// the actions of their controls, and the texts of each presentation in an object of its own
// (narrowTexts, wideTexts, busyTexts). Every property notifies on its own and only when its value
// changed: a rate sample touches the rate texts, a tick of the clock only the elapsed time.
class HomeModel : public torvel::PropertyPublisher {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::ConnectionServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY windowHeightChanged)

    Q_PROPERTY(QString presentation READ presentation NOTIFY presentationChanged)  // "busy", "wide", "narrow"
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(bool tickerRunning READ tickerRunning NOTIFY tickerRunningChanged)
    Q_PROPERTY(bool compactDial READ compactDial NOTIFY compactDialChanged)
    Q_PROPERTY(bool busyWide READ busyWide NOTIFY busyWideChanged)

    Q_PROPERTY(torvel::HomeNarrowTexts *narrowTexts READ narrowTexts CONSTANT)
    Q_PROPERTY(torvel::HomeWideTexts *wideTexts READ wideTexts CONSTANT)
    Q_PROPERTY(torvel::HomeBusyTexts *busyTexts READ busyTexts CONSTANT)

public:
    struct Timings {
        std::chrono::milliseconds ticker{1000};
        std::chrono::milliseconds busyTicker{100};
    };

    explicit HomeModel(QObject *parent = nullptr);

    ConnectionServices *services() const { return _services; }
    void setServices(ConnectionServices *services);
    qreal windowWidth() const { return _facts.width; }
    void setWindowWidth(qreal w);
    qreal windowHeight() const { return _facts.height; }
    void setWindowHeight(qreal h);
    void setTimings(Timings t);
    // The clock the texts are computed against (tests pin it).
    void setClock(std::function<QDateTime()> clock) { _facts.clock = std::move(clock); }

    QString presentation() const;
    bool connected() const { return _facts.connected(); }
    bool busy() const { return _facts.busy(); }
    bool failed() const { return _facts.failed(); }
    bool tickerRunning() const { return _ticker.isActive(); }
    bool busyTickerRunning() const { return _busyTicker.isActive(); }
    bool compactDial() const { return _facts.compactDial(); }
    bool busyWide() const { return _facts.wide(); }

    HomeNarrowTexts *narrowTexts() const { return _narrow; }
    HomeWideTexts *wideTexts() const { return _wide; }
    HomeBusyTexts *busyTexts() const { return _busy; }

    // The bottom button and the dial: connect or disconnect; inert while busy.
    Q_INVOKABLE void primaryAction();
    // The failure card's "重试" and the wide layout's controls: connect with the current protocol.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void wideAction();
    Q_INVOKABLE void cancelConnecting();
    Q_INVOKABLE void pickRoutingMode(const QString &mode);

Q_SIGNALS:
    void servicesChanged();
    void windowWidthChanged();
    void windowHeightChanged();
    void presentationChanged();
    void connectedChanged();
    void busyChanged();
    void failedChanged();
    void tickerRunningChanged();
    void compactDialChanged();
    void busyWideChanged();

private:
    void refresh();
    void publishAll();
    void followTickers();
    void _ensureTicker(bool on);
    void _tick();
    void loadWideNodes();

    QPointer<ConnectionServices> _services;
    HomeFacts _facts;
    HomeNarrowTexts *_narrow;
    HomeWideTexts *_wide;
    HomeBusyTexts *_busy;
    QTimer _ticker;
    int _tickerPeriod = 1000;
    QTimer _busyTicker;
    bool _wideRequested = false;
};

} // namespace torvel
