#pragma once

#include "features/home/home_facts.h"
#include "features/home/property_publisher.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// Every text and flag of the narrow home layout (status pill, dial, cards, usage figures, bottom
// button) and the routing picker's rows.
class HomeNarrowTexts : public torvel::PropertyPublisher {  // qualified: the QML type registrar matches base classes by full name
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the home model")
    Q_PROPERTY(bool showExpired READ showExpired NOTIFY showExpiredChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY pillTextChanged)
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY pillToneChanged)  // "success", "accent", "muted"
    Q_PROPERTY(QString dialTitle READ dialTitle NOTIFY dialTitleChanged)
    Q_PROPERTY(QString dialLine READ dialLine NOTIFY dialLineChanged)
    Q_PROPERTY(bool showHint READ showHint NOTIFY showHintChanged)
    Q_PROPERTY(QString routeModeLabel READ routeModeLabel NOTIFY routeModeLabelChanged)
    Q_PROPERTY(QString routingMode READ routingMode NOTIFY routingModeChanged)
    Q_PROPERTY(bool showSubscribe READ showSubscribe NOTIFY showSubscribeChanged)
    Q_PROPERTY(bool showFailure READ showFailure NOTIFY showFailureChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failureMessageChanged)
    Q_PROPERTY(QString proxyIp READ proxyIp NOTIFY proxyIpChanged)
    Q_PROPERTY(QString upText READ upText NOTIFY upTextChanged)
    Q_PROPERTY(QString downText READ downText NOTIFY downTextChanged)
    Q_PROPERTY(QString bottomLabel READ bottomLabel NOTIFY bottomLabelChanged)
    Q_PROPERTY(QString bottomCaption READ bottomCaption NOTIFY bottomCaptionChanged)
    // One routingOption per mode, for the picker.
    Q_PROPERTY(QVariantList routingOptions READ routingOptions NOTIFY routingOptionsChanged)

public:
    HomeNarrowTexts(const HomeFacts *facts, QObject *parent);

    // The facts changed: every property that changed with them notifies.
    void refresh() { publish(); }
    // The clock moved on: only the elapsed time can have changed.
    void tick() { publish({"pillText"}); }

    bool showExpired() const;
    QString pillText() const;
    QString pillTone() const;
    QString dialTitle() const;
    QString dialLine() const;
    bool showHint() const { return !_f->connected(); }
    QString routeModeLabel() const;
    QString routingMode() const { return _f->tunnel.routingMode; }
    bool showSubscribe() const;
    bool showFailure() const;
    QString failureMessage() const;
    QString proxyIp() const { return home::_proxyIp(_f->tunnel); }
    QString upText() const { return home::_fmtSpeed(_f->tunnel.upRate); }
    QString downText() const { return home::_fmtSpeed(_f->tunnel.downRate); }
    QString bottomLabel() const;
    QString bottomCaption() const;
    QVariantList routingOptions() const;

signals:
    void showExpiredChanged();
    void pillTextChanged();
    void pillToneChanged();
    void dialTitleChanged();
    void dialLineChanged();
    void showHintChanged();
    void routeModeLabelChanged();
    void routingModeChanged();
    void showSubscribeChanged();
    void showFailureChanged();
    void failureMessageChanged();
    void proxyIpChanged();
    void upTextChanged();
    void downTextChanged();
    void bottomLabelChanged();
    void bottomCaptionChanged();
    void routingOptionsChanged();

private:
    const HomeFacts *_f;
};

} // namespace torvel
