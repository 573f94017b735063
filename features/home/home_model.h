#pragma once

#include "features/home/home_format.h"
#include "features/status/routing_modes.h"
#include "services/connection_services.h"

#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// The home screen's view model: which presentation shows, every text and flag of the narrow
// layout, the wide layout and the busy views, and the actions of their controls.
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::ConnectionServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)

    Q_PROPERTY(QString presentation READ presentation NOTIFY changed)  // "busy", "wide", "narrow"
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool tickerRunning READ tickerRunning NOTIFY changed)

    // Narrow layout
    Q_PROPERTY(bool showExpired READ showExpired NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY changed)  // "success", "accent", "muted"
    Q_PROPERTY(bool compactDial READ compactDial NOTIFY changed)
    Q_PROPERTY(QString dialTitle READ dialTitle NOTIFY changed)
    Q_PROPERTY(QString dialLine READ dialLine NOTIFY changed)
    Q_PROPERTY(bool showHint READ showHint NOTIFY changed)
    Q_PROPERTY(QString routeModeLabel READ routeModeLabel NOTIFY changed)
    Q_PROPERTY(QString routingMode READ routingMode NOTIFY changed)
    Q_PROPERTY(bool showSubscribe READ showSubscribe NOTIFY changed)
    Q_PROPERTY(bool showFailure READ showFailure NOTIFY changed)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)
    Q_PROPERTY(QString proxyIp READ proxyIp NOTIFY changed)
    Q_PROPERTY(QString upText READ upText NOTIFY changed)
    Q_PROPERTY(QString downText READ downText NOTIFY changed)
    Q_PROPERTY(QString bottomLabel READ bottomLabel NOTIFY changed)
    Q_PROPERTY(QString bottomCaption READ bottomCaption NOTIFY changed)

    // Wide layout
    Q_PROPERTY(QString wideSubtitle READ wideSubtitle NOTIFY changed)
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QString nodeBadge READ nodeBadge NOTIFY changed)
    Q_PROPERTY(QString nodeTitle READ nodeTitle NOTIFY changed)
    Q_PROPERTY(QString nodeSubtitle READ nodeSubtitle NOTIFY changed)
    Q_PROPERTY(QString latencyText READ latencyText NOTIFY changed)
    Q_PROPERTY(QString protoLabel READ protoLabel NOTIFY changed)
    Q_PROPERTY(QString planText READ planText NOTIFY changed)
    Q_PROPERTY(QString wideButtonLabel READ wideButtonLabel NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(bool planExpired READ planExpired NOTIFY changed)
    Q_PROPERTY(QString memberLine READ memberLine NOTIFY changed)
    Q_PROPERTY(QString rateStatus READ rateStatus NOTIFY changed)
    Q_PROPERTY(QVariantList rateSamples READ rateSamples NOTIFY changed)
    Q_PROPERTY(QString commonCount READ commonCount NOTIFY changed)
    Q_PROPERTY(QString commonEmptyText READ commonEmptyText NOTIFY changed)
    Q_PROPERTY(QVariantList commonNodes READ commonNodes NOTIFY changed)

    // Busy views
    Q_PROPERTY(bool busyWide READ busyWide NOTIFY changed)
    Q_PROPERTY(bool busyConnecting READ busyConnecting NOTIFY changed)
    Q_PROPERTY(QString busyTitle READ busyTitle NOTIFY changed)
    Q_PROPERTY(QString busyPill READ busyPill NOTIFY changed)
    Q_PROPERTY(qreal busyProgress READ busyProgress NOTIFY changed)
    Q_PROPERTY(QString busyElapsed READ busyElapsed NOTIFY changed)
    Q_PROPERTY(QVariantList busySteps READ busySteps NOTIFY changed)
    Q_PROPERTY(QVariantList busyDesktopSteps READ busyDesktopSteps NOTIFY changed)
    Q_PROPERTY(QString busyButton READ busyButton NOTIFY changed)
    Q_PROPERTY(QString busySubtitle READ busySubtitle NOTIFY changed)
    Q_PROPERTY(QString busyNodeRegion READ busyNodeRegion NOTIFY changed)
    Q_PROPERTY(QString busyNodeName READ busyNodeName NOTIFY changed)
    Q_PROPERTY(QVariantList busyLog READ busyLog NOTIFY changed)
    Q_PROPERTY(QVariantList routingOptions READ routingOptions NOTIFY changed)

public:
    struct Timings {
        std::chrono::milliseconds ticker{1000};
        std::chrono::milliseconds busyTicker{100};
    };

    explicit HomeModel(QObject *parent = nullptr);

    ConnectionServices *services() const { return _services; }
    void setServices(ConnectionServices *services);
    qreal windowWidth() const { return _width; }
    void setWindowWidth(qreal w);
    qreal windowHeight() const { return _height; }
    void setWindowHeight(qreal h);
    void setTimings(Timings t);
    // The clock the texts are computed against (tests pin it).
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }

    QString presentation() const;
    bool connected() const { return _t.connected(); }
    bool busy() const { return _t.busy(); }
    bool failed() const { return _t.state == home::TunnelState::failed; }
    bool tickerRunning() const { return _ticker.isActive(); }
    bool busyTickerRunning() const { return _busyTicker.isActive(); }

    bool showExpired() const;
    QString pillText() const;
    QString pillTone() const;
    bool compactDial() const { return _height < 820; }
    QString dialTitle() const;
    QString dialLine() const;
    bool showHint() const { return !connected(); }
    QString routeModeLabel() const { return routingModeTitle(_t.routingMode); }
    QString routingMode() const { return _t.routingMode; }
    bool showSubscribe() const;
    bool showFailure() const;
    QString failureMessage() const;
    QString proxyIp() const { return home::_proxyIp(_t); }
    QString upText() const { return home::_fmtSpeed(_t.upRate); }
    QString downText() const { return home::_fmtSpeed(_t.downRate); }
    QString bottomLabel() const;
    QString bottomCaption() const;

    QString wideSubtitle() const;
    QString chipText() const;
    QString nodeBadge() const;
    QString nodeTitle() const;
    QString nodeSubtitle() const;
    QString latencyText() const;
    QString protoLabel() const { return home::_protoLabel(_t.protocol); }
    QString planText() const;
    QString wideButtonLabel() const { return connected() ? QStringLiteral("断开连接") : QStringLiteral("开始连接"); }
    QString durationText() const;
    QString usedText() const;
    QString remainingText() const;
    bool planExpired() const;
    QString memberLine() const;
    QString rateStatus() const;
    QVariantList rateSamples() const;
    QString commonCount() const;
    QString commonEmptyText() const;
    QVariantList commonNodes() const;

    bool busyWide() const { return _width >= 900; }
    bool busyConnecting() const { return _t.state == home::TunnelState::connecting; }
    QString busyTitle() const;
    QString busyPill() const;
    qreal busyProgress() const;
    QString busyElapsed() const;
    QVariantList busySteps() const;
    QVariantList busyDesktopSteps() const;
    QString busyButton() const;
    QString busySubtitle() const;
    QString busyNodeRegion() const;
    QString busyNodeName() const;
    QVariantList busyLog() const;
    QVariantList routingOptions() const;

    // The bottom button and the dial: connect or disconnect; inert while busy.
    Q_INVOKABLE void primaryAction();
    // The failure card's "重试" and the wide layout's controls: connect with the current protocol.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void wideAction();
    Q_INVOKABLE void cancelConnecting();
    Q_INVOKABLE void pickRoutingMode(const QString &mode);

Q_SIGNALS:
    void servicesChanged();
    void changed();

private:
    void refresh();
    void _ensureTicker(bool on);
    void _tick();
    void loadWideNodes();
    std::int64_t busyElapsedMs() const;
    QString busyName() const;

    QPointer<ConnectionServices> _services;
    home::TunnelFacts _t;
    home::SessionFacts _s;
    qreal _width = 0;
    qreal _height = 0;
    QTimer _ticker;
    int _tickerPeriod = 1000;
    QTimer _busyTicker;
    std::function<QDateTime()> _clock = [] { return QDateTime::currentDateTime(); };
    bool _wideRequested = false;
    std::vector<Json> _wideNodes;
    std::optional<QString> _wideError;
};

} // namespace torvel
