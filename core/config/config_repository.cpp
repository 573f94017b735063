#include "core/config/config_repository.h"

#include "core/logging/log_categories.h"
#include "core/net/api_client.h"

#include <QDebug>

namespace torvel {

ConfigRepository::ConfigRepository(ApiClient *api, QObject *parent)
    : ConfigRepository(api, ConfigCache(), parent)
{
}

ConfigRepository::ConfigRepository(ApiClient *api, ConfigCache cache, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _cache(std::move(cache))
{
}

QString ConfigRepository::sourceName() const
{
    if (!_state)
        return {};
    switch (_state->source) {
    case ConfigSource::builtin:
        return QStringLiteral("builtin");
    case ConfigSource::cache:
        return QStringLiteral("cache");
    case ConfigSource::network:
        return QStringLiteral("network");
    }
    return {};
}

AppConfig ConfigRepository::config() const
{
    return _state ? _state->config : AppConfig();
}

void ConfigRepository::_emit(ConfigState state)
{
    _state = std::move(state);
    emit changed();
}

QCoro::Task<void> ConfigRepository::bootstrap()
{
    if (const std::optional<CachedConfig> cached = _cache.latest()) {
        // The tag belongs to the cache, even when its newest document turns out to be unreadable.
        _etag = cached->etag;
        try {
            _emit({AppConfig::fromJsonString(cached->text), ConfigSource::cache});
            co_return;
        } catch (const std::exception &e) {
            qCWarning(lcConfig) << "[config] cached document unreadable:" << e.what();
        }
    }
    _emit({builtinConfig(), ConfigSource::builtin});
}

QCoro::Task<void> ConfigRepository::refresh()
{
    const ConfigState current = _state.value_or(ConfigState{builtinConfig(), ConfigSource::builtin});
    _emit(current);
    QPointer<ConfigRepository> self(this);
    std::optional<ConfigState> next;
    try {
        if (!_api)
            throw std::runtime_error("Bad state: no API client");
        // A tag names a document we hold. Running on the built-in one (the cached document that
        // the tag belongs to turned out unreadable), sending it would earn a 304 for as long as
        // the service keeps that document, and the broken cache would never be rewritten.
        const QString sentTag = current.source == ConfigSource::builtin ? QString() : _etag;
        const ApiClient::ConfigResponse response = co_await _api->config(sentTag);
        if (!self)
            co_return;
        if (response.status == 200 && response.body.is_object()) {
            const AppConfig document = AppConfig::fromJson(response.body);
            const QString tag = response.etag.isEmpty() ? _etag : response.etag;
            _cache.save(document.version(), tag, QString::fromStdString(document.toJson().dump()));
            _etag = tag;
            next = ConfigState{document, ConfigSource::network};
            qCInfo(lcConfig) << "configuration version" << document.version() << "received";
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCWarning(lcConfig) << "[config] refresh failed:" << e.what();
    }
    _emit(next.value_or(current));
}

} // namespace torvel
