#pragma once

#include "core/config/app_config.h"
#include "core/config/config_cache.h"
#include "core/net/api_client.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace torvel {


// Where the current configuration document came from.
enum class ConfigSource { builtin, cache, network };

// One emitted state: never changed in place; every change emits a new one.
struct ConfigState {
    AppConfig config;
    ConfigSource source = ConfigSource::builtin;
};

// Chooses the configuration document the application uses (cache or built-in at start, then
// one conditional network refresh) and notifies the screens whenever it emits a state.
class ConfigRepository : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application")
    Q_PROPERTY(bool hasState READ hasState NOTIFY changed)
    Q_PROPERTY(QString source READ sourceName NOTIFY changed)
    // The current document, or the empty document before the first state.
    Q_PROPERTY(torvel::AppConfig config READ config NOTIFY changed)
    Q_PROPERTY(QVariantMap welfare READ welfare NOTIFY changed)
    Q_PROPERTY(QVariantList payChannels READ payChannels NOTIFY changed)
    Q_PROPERTY(QVariantMap referral READ referral NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString adDisclosureLabel READ adDisclosureLabel NOTIFY changed)
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
    Q_PROPERTY(QVariantMap adSlot READ adSlot NOTIFY changed)
    Q_PROPERTY(QVariantList plans READ plans NOTIFY changed)
public:
    // The configuration request always names this platform and version (the service keys its
    // documents on them).
    static constexpr const char *kPlatform = "android";
    static constexpr const char *kAppVersion = "0.1.0";

    explicit ConfigRepository(ApiClient *api, QObject *parent = nullptr);
    ConfigRepository(ApiClient *api, ConfigCache cache, QObject *parent = nullptr);

    const std::optional<ConfigState> &state() const { return _state; }
    QString etag() const { return _etag; }
    const ConfigCache &cache() const { return _cache; }

    // Start document: the newest cached one, else the built-in one. Never fails.
    QCoro::Task<void> bootstrap();
    // One conditional download; a failure keeps the current document silently. Never fails.
    QCoro::Task<void> refresh();

    bool hasState() const { return _state.has_value(); }
    QString sourceName() const;
    AppConfig config() const;
    QVariantMap welfare() const { return config().welfareMap(); }
    QVariantList payChannels() const { return config().payChannelsList(); }
    QVariantMap referral() const { return config().referralMap(); }
    QVariantMap texts() const { return config().textsMap(); }
    QString adDisclosureLabel() const { return config().adDisclosureLabelText(); }
    QString announcement() const { return config().announcementText(); }
    QVariantMap adSlot() const { return config().adSlotMap(); }
    QVariantList plans() const { return config().plansList(); }

signals:
    void changed();

private:
    void _emit(ConfigState state);

    QPointer<ApiClient> _api;
    ConfigCache _cache;
    std::optional<ConfigState> _state;
    QString _etag;
};

} // namespace torvel
