#pragma once

#include "controls/torvel_dialogs.h"
#include "core/config/app_config.h"
#include "core/config/config_repository.h"
#include "core/config/json_fields.h"
#include "core/net/api_client.h"
#include "core/session/session_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace torvel {

// One plan as its tile (compact layout) and card (wide layout) show it.
struct PlanRow {
    Q_GADGET
    QML_VALUE_TYPE(planRow)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 priceCents MEMBER priceCents)
    Q_PROPERTY(QString money MEMBER money)
    Q_PROPERTY(QString moneyCompact MEMBER moneyCompact)
    Q_PROPERTY(QString yuan MEMBER yuan)
    Q_PROPERTY(QString unit MEMBER unit)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QStringList perks MEMBER perks)
    Q_PROPERTY(QStringList desktopPerks MEMBER desktopPerks)
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(QString desktopBadge MEMBER desktopBadge)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(QString durationText MEMBER durationText)

public:
    QString code;
    QString name;
    qint64 priceCents = 0;
    // "¥19.90", and "¥270" without a zero fraction.
    QString money;
    QString moneyCompact;
    // The whole yuan of the price, shown large next to "¥".
    QString yuan;
    // The word of "/月" after the price.
    QString unit;
    QString subtitle;
    QStringList perks;
    QStringList desktopPerks;
    // Empty when the plan carries none.
    QString badge;
    QString desktopBadge;
    bool selected = false;
    QString durationText;

    bool operator==(const PlanRow &) const = default;
};

// One billing period chip (月付, 季付, 年付).
struct PeriodChip {
    Q_GADGET
    QML_VALUE_TYPE(periodChip)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString label;
    bool selected = false;
};

// One payment channel as its chip shows it.
struct PayChannelOption {
    Q_GADGET
    QML_VALUE_TYPE(payChannelOption)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString code;
    QString name;
    QString icon;
    bool selected = false;
};

// The plans screen: the plans of the configuration document, the selection of one plan and one
// payment channel, and the purchase (order, payment page in the browser, polling until paid,
// profile reload, congratulation).
class PlansModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::ConfigRepository *config READ config WRITE setConfig NOTIFY changed)
    Q_PROPERTY(torvel::SessionController *session READ session WRITE setSession NOTIFY changed)
    // One planRow per plan, in document order.
    Q_PROPERTY(QVariantList plans READ plans NOTIFY changed)
    Q_PROPERTY(bool hasPlans READ hasPlans NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    // The selected plan's row; an empty row while there is no plan.
    Q_PROPERTY(torvel::PlanRow selectedPlan READ selectedPlan NOTIFY changed)
    Q_PROPERTY(int period READ period NOTIFY changed)
    // The three periodChips, for periods 1 to 3.
    Q_PROPERTY(QVariantList periods READ periods NOTIFY changed)
    // One payChannelOption per channel.
    Q_PROPERTY(QVariantList channels READ channels NOTIFY changed)
    Q_PROPERTY(QString channelCode READ channelCode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString buyText READ buyText NOTIFY changed)

public:
    using OpenUrlHook = std::function<QCoro::Task<bool>(QString)>;
    using ConfirmHook = std::function<QCoro::Task<std::optional<bool>>(ConfirmOptions)>;

    explicit PlansModel(QObject *parent = nullptr);

    ConfigRepository *config() const { return _config; }
    void setConfig(ConfigRepository *config);
    SessionController *session() const { return _session; }
    void setSession(SessionController *session);

    // Seams: the browser, the dialog, and the polling pace (100 polls, 3 s apart).
    void setOpenUrlHook(OpenUrlHook hook) { _openUrl = std::move(hook); }
    void setConfirmHook(ConfirmHook hook) { _confirm = std::move(hook); }
    void setPollInterval(std::chrono::milliseconds interval) { _pollInterval = interval; }
    void setPollLimit(int limit) { _pollLimit = limit; }

    AppConfig currentConfig() const;
    std::vector<Json> planList() const;
    QVariantList plans() const;
    bool hasPlans() const { return !planList().empty(); }
    // The stored index, or 0 once the list has become too short for it.
    int selectedIndex() const;
    PlanRow selectedPlan() const;
    int period() const { return _period; }
    QVariantList periods() const;
    QList<PayChannel> channelList() const;
    QVariantList channels() const;
    // The stored channel while the configuration still offers it, else the first channel.
    QString channelCode() const;
    // What is sent as `channel` with an order, from the configuration of this moment.
    QString _channelForOrder() const { return channelCode(); }
    bool busy() const { return _busy; }
    QString buyText() const;

    static PlanRow planRow(const std::vector<Json> &plans, int index, int selectedIndex);
    // "开通的是" + plan + ("，会员有效期至 " + date when there is an expiry) + "，现在就可以连接使用了。"
    static QString successMessage(const QString &planName, const std::optional<QDateTime> &expiry, bool hasProfile);

    // Reads plans and channels from `document` instead of the repository (screen previews).
    Q_INVOKABLE void previewConfig(const QVariantMap &document);

    Q_INVOKABLE void selectPlan(int index);
    Q_INVOKABLE void selectChannel(const QString &code);
    Q_INVOKABLE void selectPeriod(int period);
    // Buys the selected plan; the dialog opens over `context`.
    Q_INVOKABLE void purchase(QObject *context = nullptr);

    QCoro::Task<void> _purchase(QString planCode, QString priceLabel = {});

signals:
    void changed();
    void notice(const QString &text);
    // The purchase has ended, however it ended (tests and screenshots wait for it).
    void purchaseFinished();

private:
    QCoro::Task<void> _pollUntilPaid(QString orderNo);
    void setBusy(bool busy);

    QPointer<ConfigRepository> _config;
    QPointer<SessionController> _session;
    QMetaObject::Connection _configConnection;
    QPointer<QObject> _context;
    OpenUrlHook _openUrl;
    ConfirmHook _confirm;
    std::chrono::milliseconds _pollInterval{3000};
    int _pollLimit = 100;
    mutable int _selected = 0;
    int _period = 1;
    std::optional<AppConfig> _preview;
    bool _busy = false;
    QString _channel;
};

} // namespace torvel
