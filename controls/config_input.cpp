#include "controls/config_input.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QUrl>

namespace torvel {

void ConfigInput::set(const QVariant &input, QObject *receiver, std::function<void()> onChange)
{
    QObject::disconnect(_connection);
    // A JavaScript object from a QML binding arrives wrapped; read it as the map it holds.
    const QVariant value = input.metaType() == QMetaType::fromType<QJSValue>()
        ? input.value<QJSValue>().toVariant() : input;
    _value = value;
    _repository = qobject_cast<ConfigRepository *>(value.value<QObject *>());
    _fixed = AppConfig();
    if (!_repository && value.metaType() == QMetaType::fromType<AppConfig>()) {
        _fixed = value.value<AppConfig>();
    } else if (!_repository && value.metaType() == QMetaType::fromType<QVariantMap>()) {
        // A whole document written out in QML (screen scenes); one that does not parse shows
        // what an empty document shows.
        try {
            _fixed = AppConfig::fromJsonString(
                QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact)));
        } catch (const std::exception &) {
            _fixed = AppConfig();
        }
    }
    if (_repository)
        _connection = QObject::connect(_repository, &ConfigRepository::changed, receiver, onChange);
    onChange();
}

AppConfig ConfigInput::current() const
{
    return _repository ? _repository->config() : _fixed;
}

QString ConfigInput::imageSource(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || !(scheme == u"http" || scheme == u"https" || scheme == u"file" || scheme == u"qrc"))
        return {};
    return url.toString();
}

} // namespace torvel
