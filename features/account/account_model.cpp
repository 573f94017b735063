#include "features/account/account_model.h"

#include "core/platform/program_version.h"
#include "core/session/session_controller.h"
#include "core/ui/follow.h"
#include "core/vpn/tunnel_controller.h"
#include "features/account/account_format.h"
#include "features/nodes/node_format.h"
#include "features/plans/commerce_format.h"
#include "features/settings/settings_model.h"
#include "features/status/routing_modes.h"
#include "services/screen_services.h"

namespace torvel {

namespace {

const QString kNone = QStringLiteral("—");

QVariant infoRow(const QString &label, const QString &value, bool attention = false, bool good = false)
{
    return QVariant::fromValue(InfoRow{.label = label, .value = value, .attention = attention, .good = good});
}

} // namespace

AccountModel::AccountModel(QObject *parent) : QObject(parent)
{
    _confirm = [this](ConfirmOptions options) { return showTorvelConfirm(_context ? _context.data() : this, std::move(options)); };
    setSession(ScreenServices::instance()->session());
    setTunnel(ScreenServices::instance()->tunnel());
    setAutoReconnect(ScreenServices::instance()->autoReconnect());
}

void AccountModel::setAutoReconnect(AutoReconnect *autoReconnect)
{
    if (follow(_autoReconnect, autoReconnect, _autoReconnectConnection, this, &AccountModel::changed))
        emit changed();
}

QString AccountModel::autoReconnectText() const
{
    return SettingsModel::onOffText(!_autoReconnect || _autoReconnect->enabled());
}

void AccountModel::setSession(SessionController *session)
{
    if (follow(_session, session, _sessionConnection, this, &AccountModel::changed))
        emit changed();
}

void AccountModel::setTunnel(TunnelController *tunnel)
{
    if (follow(_tunnel, tunnel, _tunnelConnection, this, &AccountModel::changed))
        emit changed();
}

QString AccountModel::routingText() const
{
    return routingModeTitle(_tunnel ? _tunnel->routingMode() : QString());
}

QString AccountModel::protocolText() const
{
    return nodes::_protoName(_tunnel ? _tunnel->protocol() : QStringLiteral("vless-reality"));
}

QString AccountModel::versionText() const
{
    return programVersion();
}

QString AccountModel::email() const
{
    if (_preview)
        return _preview->email;
    return _session ? _session->emailText() : QString();
}

std::optional<Profile> AccountModel::profile() const
{
    if (_preview)
        return _preview->profile;
    return _session ? _session->profile() : std::nullopt;
}

void AccountModel::preview(const QString &email, const QVariantMap &me)
{
    Preview preview{email, std::nullopt};
    if (!me.isEmpty()) {
        try {
            preview.profile = Profile::fromJson(commerce::jsonFromVariant(me));
        } catch (...) {
        }
    }
    _preview = preview;
    emit changed();
}

bool AccountModel::signedIn() const
{
    return _preview.has_value() || (_session && _session->isLoggedIn());
}

bool AccountModel::hasPlan() const
{
    const std::optional<Profile> current = profile();
    return current && !current->planName.isEmpty();
}

QString AccountModel::avatarLetter() const
{
    const QString email = this->email();
    if (signedIn() && !email.isEmpty())
        return email.left(1).toUpper();
    return QStringLiteral("?");
}

QString AccountModel::nameLine() const
{
    if (!signedIn())
        return QStringLiteral("未登录");
    const QString email = this->email();
    return email.isEmpty() ? QStringLiteral("已登录") : email;
}

QString AccountModel::statusLine() const
{
    if (!signedIn())
        return QStringLiteral("登录后可同步套餐与用量");
    if (!hasPlan())
        return QStringLiteral("未购买套餐");
    const Profile profile = *this->profile();
    QString line = profile.planName + QStringLiteral("会员");
    if (profile.deviceLimit >= 1)
        line += QStringLiteral(" · 设备 %1/%2").arg(profile.devicesUsed).arg(profile.deviceLimit);
    return line;
}

QVariantList AccountModel::infoRows() const
{
    const std::optional<Profile> profile = this->profile();
    QVariantList rows;
    rows << (hasPlan() ? infoRow(QStringLiteral("当前套餐"), profile->planName)
                       : infoRow(QStringLiteral("当前套餐"), QStringLiteral("未购买套餐"), true));
    rows << infoRow(QStringLiteral("到期时间"), profile && profile->expiresAt ? account::dateText(*profile->expiresAt) : kNone);
    rows << infoRow(QStringLiteral("本月已用"), profile ? account::bytesText(profile->usedBytes) : kNone);
    if (!profile)
        rows << infoRow(QStringLiteral("剩余流量"), kNone);
    else if (profile->quotaBytes > 0)
        rows << infoRow(QStringLiteral("剩余流量"), account::bytesText(profile->remainingBytes()));
    else
        rows << infoRow(QStringLiteral("剩余流量"), QStringLiteral("不限量"), false, true);
    return rows;
}

QString AccountModel::deskAvatarLetter() const
{
    const QString email = this->email();
    return email.isEmpty() ? QStringLiteral("T") : email.left(1).toUpper();
}

QString AccountModel::deskNameLine() const
{
    const QString email = this->email();
    return email.isEmpty() ? QStringLiteral("未登录") : email;
}

QString AccountModel::deskStatusLine() const
{
    if (!hasPlan())
        return QStringLiteral("未购买套餐");
    const Profile profile = *this->profile();
    return profile.planName + QStringLiteral("会员 · 设备 %1/%2").arg(profile.devicesUsed).arg(profile.deviceLimit);
}

QString AccountModel::usedText() const
{
    const std::optional<Profile> profile = this->profile();
    return profile ? account::bytesText(profile->usedBytes) : kNone;
}

QString AccountModel::deskRemainingText() const
{
    const std::optional<Profile> profile = this->profile();
    if (!profile || profile->quotaBytes <= 0)
        return QStringLiteral("不限量");
    return account::bytesText(profile->quotaBytes - profile->usedBytes);
}

QString AccountModel::deskExpiryText() const
{
    const std::optional<Profile> profile = this->profile();
    if (!profile || !profile->expiresAt)
        return kNone;
    return profile->expiresAt->toString(Qt::ISODate).left(10);
}

QString AccountModel::devicesBadge() const
{
    const std::optional<Profile> profile = this->profile();
    const qint64 used = profile ? profile->devicesUsed : 0;
    const qint64 limit = profile ? profile->deviceLimit : 0;
    if (limit <= 0)
        return QStringLiteral("不限");
    return QStringLiteral("%1 / %2 在线").arg(used).arg(limit);
}

QString AccountModel::devicesText() const
{
    const std::optional<Profile> profile = this->profile();
    const qint64 used = profile ? profile->devicesUsed : 0;
    const qint64 limit = profile ? profile->deviceLimit : 0;
    if (limit <= 0)
        return QStringLiteral("当前账号已登录设备");
    return QStringLiteral("已用 %1 / %2 个设备名额").arg(used).arg(limit);
}

QString AccountModel::subscriptionPlan() const
{
    return hasPlan() ? profile()->planName : QStringLiteral("未购买");
}

QString AccountModel::deviceLimitText() const
{
    const std::optional<Profile> profile = this->profile();
    if (profile && profile->deviceLimit >= 1)
        return QStringLiteral("%1 台").arg(profile->deviceLimit);
    return kNone;
}

QString AccountModel::subscribeText() const
{
    return hasPlan() ? QStringLiteral("续费 / 升级") : QStringLiteral("开通套餐");
}

void AccountModel::signOut(QObject *context)
{
    _context = context;
    _signOut();
}

void AccountModel::signOutNow()
{
    if (_session)
        _session->requestLogout();
}

QCoro::Task<void> AccountModel::_signOut()
{
    QPointer<AccountModel> self(this);
    ConfirmOptions options;
    options.title = QStringLiteral("退出登录？");
    options.message = QStringLiteral("退出后将断开当前连接，需要重新输入邮箱和密码才能使用。");
    options.icon = QStringLiteral("logout");
    options.confirmText = QStringLiteral("确认退出");
    options.danger = true;
    const ConfirmHook confirm = _confirm;
    const std::optional<bool> answer = co_await confirm(options);
    if (answer != std::optional<bool>(true) || !self)
        co_return;
    QPointer<SessionController> session = _session;
    QPointer<TunnelController> tunnel = _tunnel;
    if (tunnel && tunnel->isConnected())
        co_await tunnel->disconnectAsync();
    if (session)
        co_await session->logout();
}

} // namespace torvel
