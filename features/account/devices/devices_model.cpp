#include "features/account/devices/devices_model.h"

#include "core/auth/auth_service.h"
#include "core/net/api_client.h"
#include "core/net/error_wording.h"
#include "core/session/session_controller.h"
#include "features/account/account_rows.h"
#include "features/plans/commerce_format.h"

#include <algorithm>

namespace torvel {

DevicesModel::DevicesModel(QObject *parent) : AccountListModel(parent)
{
    _confirm = [this](ConfirmOptions options) { return showTorvelConfirm(_context ? _context.data() : this, std::move(options)); };
    _now = [] { return QDateTime::currentDateTime(); };
}

QString DevicesModel::summary() const
{
    return QStringLiteral("共 %1 台设备已登录，下线后该设备需要重新登录").arg(count());
}

std::vector<Json> DevicesModel::prepareDevices(std::vector<Json> devices)
{
    std::vector<Json> kept;
    for (Json &device : devices) {
        const auto revoked = device.is_object() ? device.find("revoked") : device.end();
        if (device.is_object() && revoked != device.end() && revoked->is_boolean() && revoked->get<bool>())
            continue;
        kept.push_back(std::move(device));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Json &a, const Json &b) {
        return commerce::textOf(a, "last_seen") > commerce::textOf(b, "last_seen");
    });
    return kept;
}

DeviceRow DevicesModel::deviceRow(const Json &device) const
{
    const QString id = commerce::textOf(device, "device_id");
    const QString platform = commerce::textOf(device, "platform");
    const bool own = !_ownId.isEmpty() && _ownId == id;
    QString subtitle = account::platformName(platform) + QStringLiteral(" · ")
        + account::relativeText(account::optTextOf(device, "last_seen"), _now());
    const QString shortId = account::shortDeviceId(id);
    if (!shortId.isEmpty())
        subtitle += QStringLiteral(" · ") + shortId;
    return {
        .deviceId = id,
        .title = account::deviceTitle(device),
        .subtitle = subtitle,
        .icon = account::platformIcon(platform),
        .own = own,
        .canRevoke = !own && !id.isEmpty() && _revokingId != id,
        .revoking = !id.isEmpty() && _revokingId == id,
    };
}

QCoro::Task<std::vector<Json>> DevicesModel::fetch(ApiClient *api)
{
    co_return co_await api->listDevices();
}

void DevicesModel::previewOwnId(const QString &id)
{
    _ownId = id;
    emit changed();
}

void DevicesModel::open()
{
    _load();
    _loadSelfId();
}

QCoro::Task<void> DevicesModel::_loadSelfId()
{
    QPointer<DevicesModel> self(this);
    QPointer<AuthService> auth = session() ? session()->auth() : nullptr;
    if (!auth)
        co_return;
    QString id;
    try {
        id = co_await auth->resolveDeviceId();
    } catch (...) {
        co_return;  // no row is marked as this machine
    }
    if (!self)
        co_return;
    _ownId = id;
    emit changed();
}

void DevicesModel::revoke(const QString &deviceId, QObject *context)
{
    _context = context;
    for (const Json &device : items()) {
        if (commerce::textOf(device, "device_id") == deviceId) {
            _revoke(device);
            return;
        }
    }
}

QCoro::Task<void> DevicesModel::_revoke(Json device)
{
    QPointer<DevicesModel> self(this);
    const QString id = commerce::textOf(device, "device_id");
    if (id.isEmpty())
        co_return;
    QString name = commerce::textOf(device, "name").trimmed();
    if (name.isEmpty())
        name = QStringLiteral("该设备");
    ConfirmOptions options;
    options.title = QStringLiteral("下线这台设备？");
    options.message = name + QStringLiteral(" 将立即失去访问权限，需要重新登录才能继续使用。");
    options.icon = QStringLiteral("link_off");
    options.confirmText = QStringLiteral("下线");
    options.danger = true;
    const std::optional<bool> confirmed = co_await _confirm(options);
    if (!self || confirmed != std::optional<bool>(true))
        co_return;
    _revokingId = id;
    emit changed();
    std::exception_ptr failure;
    try {
        ApiClient *client = api();
        if (!client)
            throw std::logic_error("Bad state: no session");
        co_await client->revokeDevice(id);
        if (!self)
            co_return;
        _revokingId.clear();
        emit changed();
        co_await _load();
        if (!self)
            co_return;
        // The account tab's device count follows; nobody waits for it.
        if (SessionController *s = session())
            s->requestProfile();
        emit notice(QStringLiteral("设备已下线"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    _revokingId.clear();
    emit changed();
    emit notice(userMessage(failure, QStringLiteral("下线失败，请重试")));
}

} // namespace torvel
